// A short list of texts kept in one allocation. A flock holds a million events, each with a few
// short parameters; a vector of strings would take two or three allocations for each.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/text.h"

class CPackedTexts {
public:
    CPackedTexts() = default;
    explicit CPackedTexts(const std::vector<WString>& texts) { Assign(texts); }
    CPackedTexts(const CPackedTexts& other);
    CPackedTexts& operator=(const CPackedTexts& other);
    CPackedTexts(CPackedTexts&& other) noexcept : m_word(std::exchange(other.m_word, {})) {}
    CPackedTexts& operator=(CPackedTexts&& other) noexcept {
        if (this != &other) {
            Free();
            m_word = std::exchange(other.m_word, {});
        }
        return *this;
    }
    ~CPackedTexts() { Free(); }

    // An empty list and a list of one empty text differ.
    void Assign(const std::vector<WString>& texts) { Assign(texts.data(), texts.size()); }
    void Assign(const WString* texts, size_t count);
    // Puts text at position i, the list growing with empty texts up to it.
    void Set(size_t i, WStringView text);
    size_t size() const;
    bool empty() const { return m_word.units[0] == 0 && Block() == nullptr; }
    // i must be below size().
    WStringView operator[](size_t i) const;
    std::vector<WString> ToVector() const;

    bool operator==(const CPackedTexts& other) const;
    // The block the texts lie in (null when they need none), for fetching ahead.
    const void* Data() const { return Block(); }

private:
    // A list of one short text lies in the word itself: the first unit says so (its lowest bit,
    // never set in a block's address) with the text's length, the text in the other three. Any
    // other list lies in a block: [count][end of text 1]..[end of text n], then the characters,
    // each count one unit while they fit, else two (the block starting with kWide).
    static constexpr size_t kInlineUnits = 3;
    static constexpr char16_t kWide = 0xFFFF;
    struct alignas(8) Word {
        char16_t units[4] = {0, 0, 0, 0};
    };
    static_assert(sizeof(Word) == sizeof(char16_t*));

    bool IsInline() const { return (m_word.units[0] & 1) != 0; }
    char16_t* Block() const {
        if (IsInline()) return nullptr;
        char16_t* block;
        std::memcpy(&block, m_word.units, sizeof block);
        return block;
    }
    void Free();
    // Builds the list of the count texts that text(i) gives.
    template <class Text>
    void Build(size_t count, Text text);

    Word m_word;
};

// Texts put in place one by one, as CPackedTexts::Set does, then packed in one block: a record read
// text by text does not make a new block for each. The storage is kept from one record to the next.
class CPackedTextsBuilder {
public:
    void Clear() { m_used = 0; }
    void Set(size_t i, WStringView text);
    bool empty() const { return m_used == 0; }
    // Sets the texts on the list as Set would have, in one piece when the list is empty; then clears.
    void MoveTo(CPackedTexts& texts);

private:
    std::vector<WString> m_texts;
    std::vector<bool> m_set;  // put by Set, not a gap filled
    size_t m_used = 0;
};
