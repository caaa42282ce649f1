/*
 * Checks that SortSheepRows puts a vector of animal rows in exactly the order a stable sort on
 * CSheep::CompareField gives. This holds for every field id from 0 to 38, in both directions, over
 * randomly filled animals with many ties, null and NaN dates, NaN figures and odd genotype codes.
 * Two further cases set the C library's collation locale to en_GB.UTF-8 and restore the one they
 * found. One sorts by name a list long enough for its keys to be built on several threads. The
 * other checks that accented and mixed-case names come out in that locale's order.
 */
#include "records/sheep_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <random>

#include "records/sheep.h"

// The list's sort takes keys out of the animals first; it must give exactly the order of the
// animal's own field comparison, for every field and both directions, ties included.
TEST(SheepSort, EveryFieldSortsAsTheAnimalsOwnComparison) {
    // A fixed seed makes every run build the same animals, so a failure can be repeated.
    std::mt19937 random(11);
    // Few texts, some differing only in case or by a space, force many ties and case-only
    // differences.
    const char16_t* const texts[] = {u"", u"ab", u"AB", u"b", u"Ab c", u"z"};
    std::vector<CRefPtr<CObject>> rows;
    for (int i = 0; i < 300; ++i) {
        // Tattoos T000 to T299 are unique, and the sex code is drawn as 0 or 1.
        auto* sheep = new CSheep(FormatW("T%03d", i).c_str(), int32_t(random() % 2), nullptr);
        for (unsigned field : {SF_EARTAG_NUMBER, SF_EARTAG_COLOUR, SF_SIRE, SF_DAM, SF_NAME, SF_COMMENTS}) {
            const WString text = texts[random() % std::size(texts)];
            sheep->SetFieldValue(field, &text);
        }
        for (unsigned field : {SF_DATE_OF_BIRTH, SF_DATE_OF_PURCHASE, SF_DATE_OF_DEPART}) {
            COleDateTime date;
            if (random() % 3 == 0)
                date.SetStatus(COleDateTime::null);
            else if (random() % 8 == 0)
                date.m_dt = std::nan("");  // as read from a damaged file
            else
                date.SetDate(2000 + int(random() % 3), 1 + int(random() % 2), 1);
            sheep->SetFieldValue(field, &date);
        }
        const int32_t oneOf = int32_t(random() % 3);
        sheep->SetFieldValue(SF_ONE_OF, &oneOf);
        const uint64_t eid = random() % 4;
        sheep->SetFieldValue(SF_ELECTRONIC_ID, &eid);
        // Ids 16 to 28 take double figures; about one in four is NaN, the not-entered value.
        for (unsigned field = 16; field <= 28; ++field) {
            const double figure = random() % 4 == 0 ? std::nan("") : double(random() % 3);
            sheep->SetFieldValue(field, &figure);
        }
        // Random flag bits give the flag fields a mix of set and clear animals to order.
        sheep->SetFlags(uint32_t(random()));
        // Genotypes of the table, unknown, and codes outside it on either side of the table's.
        const int32_t genotypes[] = {9, 12, 35, 127, 0, 200, -5, 2000000000};
        sheep->SetGeneticScrapie(genotypes[random() % std::size(genotypes)]);
        const int32_t departs[] = {DEPART_NONE, DEPART_SOLD, DEPART_KILLED};
        sheep->SetFieldValue(SF_DEPART_REASON, &departs[random() % std::size(departs)]);
        rows.push_back(CRefPtr<CObject>::Adopt(sheep));
    }
    // Both sorts start from this same shuffled order; the expected one is stable, so SortSheepRows
    // must also keep tied rows in their input order.
    std::shuffle(rows.begin(), rows.end(), random);

    for (unsigned field = 0; field <= 38; ++field) {
        for (bool ascending : {true, false}) {
            auto expected = rows;
            std::stable_sort(expected.begin(), expected.end(), [&](const auto& a, const auto& b) {
                return static_cast<CSheep*>(a.Get())->CompareField(static_cast<CSheep*>(b.Get()), field,
                                                                   ascending) < 0;
            });
            auto sorted = rows;
            // The field id and the direction travel in one value, the id ORed with SORT_ASCENDING
            // for ascending.
            SortSheepRows(sorted, field | (ascending ? SORT_ASCENDING : 0u));
            // Rows are matched by object identity, so equal animals in a different order still
            // fail.
            ASSERT_TRUE(std::equal(sorted.begin(), sorted.end(), expected.begin(),
                                   [](const auto& a, const auto& b) { return a.Get() == b.Get(); }))
                << "field " << field << (ascending ? " ascending" : " descending");
        }
    }
}

// A long list makes its collation keys on several threads: the order is still the animal's own.
TEST(SheepSort, ALongListSortsAsTheAnimalsOwnComparison) {
    // setlocale with a null locale only queries; its result is copied because the next setlocale
    // call may overwrite that buffer.
    const std::string saved = std::setlocale(LC_COLLATE, nullptr);
    // Without the locale the test stops here rather than comparing in another collation.
    ASSERT_NE(std::setlocale(LC_COLLATE, "en_GB.UTF-8"), nullptr) << "locales-all is not installed";
    std::mt19937 random(5);
    std::vector<CRefPtr<CObject>> rows;
    // 30000 rows, enough that the collation keys are made on several threads.
    for (int i = 0; i < 30000; ++i) {
        auto* sheep = new CSheep(FormatW("T%05d", i).c_str(), SEX_EWE, nullptr);
        // Names such as bA-17 differ in the case of their first two letters and draw one of 50
        // numbers, so many names tie.
        sheep->SetName(FormatW("%c%c-%u", 'a' + int(random() % 3), 'A' + int(random() % 3), unsigned(random() % 50)));
        rows.push_back(CRefPtr<CObject>::Adopt(sheep));
    }
    auto expected = rows;
    std::stable_sort(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
        return static_cast<CSheep*>(a.Get())->CompareField(static_cast<CSheep*>(b.Get()), SF_NAME, false) < 0;
    });
    // Without SORT_ASCENDING the sort is descending, matching the false passed to CompareField
    // above.
    SortSheepRows(rows, SF_NAME);
    EXPECT_TRUE(std::equal(rows.begin(), rows.end(), expected.begin(),
                           [](const auto& a, const auto& b) { return a.Get() == b.Get(); }));
    // Puts back the caller's collation so later tests see the locale they started with.
    std::setlocale(LC_COLLATE, saved.c_str());
}

TEST(SheepSort, ShownTextsSortInTheUsersCollation) {
    const std::string saved = std::setlocale(LC_COLLATE, nullptr);
    ASSERT_NE(std::setlocale(LC_COLLATE, "en_GB.UTF-8"), nullptr) << "locales-all is not installed";
    std::vector<CRefPtr<CObject>> rows;
    // U+00C9 is above every ASCII letter as a code unit, so comparing raw units would put it after
    // Zed; the user's collation puts it among the E names.
    for (const char16_t* name : {u"Zed", u"\u00c9mile", u"adam", u"Eve", u"Emma"}) {
        auto* sheep = new CSheep(name, SEX_EWE, nullptr);
        // The tattoo is the name too, so sorting by SF_TATTOO must give the same order as by
        // SF_NAME.
        sheep->SetName(name);
        rows.push_back(CRefPtr<CObject>::Adopt(sheep));
    }
    for (unsigned field : {unsigned(SF_NAME), unsigned(SF_TATTOO)}) {
        // The second pass sorts rows already in the expected order, and that order must hold.
        SortSheepRows(rows, field | SORT_ASCENDING);
        std::vector<WString> names;
        for (const auto& row : rows) names.push_back(static_cast<CSheep*>(row.Get())->GetName());
        EXPECT_EQ(names, (std::vector<WString>{u"adam", u"\u00c9mile", u"Emma", u"Eve", u"Zed"})) << field;
    }
    std::setlocale(LC_COLLATE, saved.c_str());
}
