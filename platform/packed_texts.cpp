/*
 * Keeps a list of texts either inline in one eight-byte word or in one heap block: a count, the
 * running end of each text, then all the characters back to back. Build is the one place a list is
 * made. It fills a fresh word from a callback and frees the old block only afterwards, which lets
 * Set rebuild from views into the old list. Copying, size and indexing decode the block head
 * through BlockCount, BlockEnd and BlockHead, which choose the narrow or kWide form from the
 * block's first unit. CPackedTextsBuilder gathers texts in reused strings and hands them over in
 * one Build.
 */
#include "platform/packed_texts.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

static_assert(std::endian::native == std::endian::little,
              "a block's address and the inline mark share a unit");

namespace {

// The layout of a block of count texts whose ends are given.
struct BlockLayout {
    bool wide;
    size_t head;  // units before the characters

    BlockLayout(size_t count, size_t chars)
        : wide(count >= 0x7FFF || chars > 0xFFFF), head(wide ? 3 + 2 * count : 1 + count) {}
};

// memcpy reads the two-unit value without needing four-byte alignment inside the block.
uint32_t ReadWide(const char16_t* at) {
    uint32_t v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

void PutWide(char16_t* at, uint32_t v) {
    std::memcpy(at, &v, sizeof v);
}

size_t BlockCount(const char16_t* block) {
    return block[0] == 0xFFFF ? ReadWide(block + 1) : block[0];
}

// Where text i ends, counted from the first character.
size_t BlockEnd(const char16_t* block, size_t i) {
    // Narrow ends start at unit 1, one unit each; wide ends start at unit 3, after the marker and
    // the two-unit count, two units each.
    return block[0] == 0xFFFF ? ReadWide(block + 3 + 2 * i) : block[1 + i];
}

size_t BlockHead(const char16_t* block) {
    const size_t n = BlockCount(block);
    return block[0] == 0xFFFF ? 3 + 2 * n : 1 + n;
}

}  // namespace

void CPackedTexts::Free() {
    delete[] Block();
    m_word = Word();
}

template <class Text>
void CPackedTexts::Build(size_t count, Text text) {
    Word word;
    // A single text of at most three units goes inline. units[0] holds 1 | length << 1, so a
    // length of 2 gives 5: odd, and so never read as a block address.
    if (count == 1 && text(0).size() <= kInlineUnits) {
        const WStringView only = text(0);
        word.units[0] = char16_t(1 | (only.size() << 1));
        std::copy(only.begin(), only.end(), word.units + 1);
    } else if (count > 0) {
        size_t chars = 0;
        for (size_t i = 0; i < count; ++i) chars += text(i).size();
        // Counts and ends are stored in at most 32 bits, so larger totals are refused before
        // anything is allocated.
        if (count >= UINT32_MAX || chars >= UINT32_MAX) throw std::length_error("texts too long");
        const BlockLayout layout(count, chars);
        char16_t* block = new char16_t[layout.head + chars];
        if (layout.wide) {
            block[0] = kWide;
            PutWide(block + 1, uint32_t(count));
        } else {
            block[0] = char16_t(count);
        }
        size_t end = 0;
        for (size_t i = 0; i < count; ++i) {
            const WStringView t = text(i);
            std::copy(t.begin(), t.end(), block + layout.head + end);
            end += t.size();
            if (layout.wide)
                PutWide(block + 3 + 2 * i, uint32_t(end));
            else
                block[1 + i] = char16_t(end);
        }
        // The block's address becomes the word itself; its low bit is clear, which is what
        // IsInline tests.
        std::memcpy(word.units, &block, sizeof block);
    }
    // Freeing only after the new word is complete keeps views into the old list valid while
    // text(i) runs.
    Free();
    m_word = word;
}

CPackedTexts::CPackedTexts(const CPackedTexts& other) {
    *this = other;
}

CPackedTexts& CPackedTexts::operator=(const CPackedTexts& other) {
    if (this == &other) return *this;
    const char16_t* from = other.Block();
    if (!from) {
        Free();
        m_word = other.m_word;
        return *this;
    }
    const size_t n = BlockCount(from);
    // The block's length is its head plus the end of the last text, which is the total number of
    // characters.
    const size_t units = BlockHead(from) + BlockEnd(from, n - 1);
    // The copy is allocated before Free, so this list is untouched if new throws.
    char16_t* block = new char16_t[units];
    std::copy_n(from, units, block);
    Free();
    std::memcpy(m_word.units, &block, sizeof block);
    return *this;
}

size_t CPackedTexts::size() const {
    if (IsInline()) return 1;
    const char16_t* block = Block();
    return block ? BlockCount(block) : 0;
}

void CPackedTexts::Assign(const WString* texts, size_t count) {
    Build(count, [texts](size_t i) { return WStringView(texts[i]); });
}

void CPackedTexts::Set(size_t i, WStringView text) {
    const size_t old = size();
    // Setting past the end grows the list; positions between the old size and i come back from the
    // callback as empty views.
    const size_t count = std::max(old, i + 1);
    if (count >= UINT32_MAX) throw std::length_error("texts too long");
    // The new text may lie in this list: the list is built anew before the old one goes.
    Build(count, [&](size_t k) { return k == i ? text : (k < old ? (*this)[k] : WStringView()); });
}

WStringView CPackedTexts::operator[](size_t i) const {
    // An inline list has one text, whose length is units[0] without its mark bit; i is not
    // consulted.
    if (IsInline()) return WStringView(m_word.units + 1, size_t(m_word.units[0] >> 1));
    const char16_t* block = Block();
    // Text i runs from the end of text i - 1 (0 for the first text) up to its own end.
    const size_t begin = i == 0 ? 0 : BlockEnd(block, i - 1);
    return WStringView(block + BlockHead(block) + begin, BlockEnd(block, i) - begin);
}

std::vector<WString> CPackedTexts::ToVector() const {
    std::vector<WString> texts;
    texts.reserve(size());
    for (size_t i = 0; i < size(); ++i) texts.emplace_back((*this)[i]);
    return texts;
}

bool CPackedTexts::operator==(const CPackedTexts& other) const {
    const size_t n = size();
    if (n != other.size()) return false;
    for (size_t i = 0; i < n; ++i)
        if ((*this)[i] != other[i]) return false;
    return true;
}

void CPackedTextsBuilder::Set(size_t i, WStringView text) {
    if (i >= UINT32_MAX) throw std::length_error("texts too long");
    if (m_texts.size() <= i) {
        m_texts.resize(i + 1);
        m_set.resize(i + 1);
    }
    // Slots between the last used position and i may still hold a previous record's texts, because
    // storage is kept, so they are emptied and marked as gaps.
    for (size_t k = m_used; k < i; ++k) {
        m_texts[k].clear();
        m_set[k] = false;
    }
    m_texts[i].assign(text);
    m_set[i] = true;
    m_used = std::max(m_used, i + 1);
}

void CPackedTextsBuilder::MoveTo(CPackedTexts& texts) {
    if (m_used == 0) return;
    // On an empty list one Assign packs all m_used texts, gaps as empty texts. Otherwise only the
    // positions Set touched overwrite, and the list keeps its other texts.
    if (texts.empty()) {
        texts.Assign(m_texts.data(), m_used);
    } else {
        // Rare: the texts set over a list that had some, one by one.
        for (size_t k = 0; k < m_used; ++k)
            if (m_set[k]) texts.Set(k, m_texts[k]);
    }
    // Only the count is reset, so the strings keep their storage for the next record.
    m_used = 0;
}
