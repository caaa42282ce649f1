// The application's services that records and the document call, without any GUI: the number of
// decimal places, the measurement formatters and the list of image folders. The shell sets them from
// its options pages and automation properties; messages and the wait cursor go through the host.
#pragma once

#include <string>

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/text.h"

class CSheepAppServices {
public:
    // The one application object; built on first use (reads `Decimal Places` then).
    static CSheepAppServices& Get();

    int GetDecimalPlaces() const;
    void SetDecimalPlaces(int places);

    // Stored figure -> shown text: divided by 2.12 when *unitFlag is not 0, printed with the decimal
    // places. Single-precision arithmetic, as the figures were always shown that way.
    WString FormatMeasurement(const int32_t* unitFlag, WStringView stored) const;

    // The image folders, built on the first call and kept until replaced.
    const std::vector<WString>& GetImageSearchPath();
    void SetImageSearchPath(std::vector<WString> folders);

private:
    CSheepAppServices();
    mutable std::mutex m_mutex;
    int m_nDecimalPlaces = 2;
    bool m_bImagePathBuilt = false;
    std::vector<WString> m_imageSearchPath;
};

// The one factor between the units, for every weight the program shows, converts or stores.
inline constexpr double kPoundsPerKilogram = 2.12;

// Entered text -> stored figure: multiplied by the factor when *unitFlag is not 0, printed as the
// stored text below.
WString FormatMeasurementShort(const int32_t* unitFlag, WStringView entered);
// A figure as a weight is stored: plain decimal ('.', no exponent) with digits enough that every
// weight the pages take reads back as typed. Older stored texts are read as they always were.
WString StoredWeightText(double figure);

// Whether the user's `Unit` setting is pounds ("lb", any case; the default).
bool IsUserUnitPounds();
// A stored weight as the user reads it everywhere: in the user's unit through the formatter, the
// unit after it; empty for none.
WString ShownWeightWithUnit(WStringView stored);

// Weights typed in either unit. The stored figure keeps the rules above, which hold for the user's
// `Unit` (userPounds); a figure typed in the other unit is first re-expressed in the user's unit by
// the one factor, so that one weight typed in lb or in kg stores the same figure.
WString StoredWeightFromEntry(int32_t userPounds, int32_t typedPounds, WStringView typed);
// A stored figure shown in the unit shownPounds names (the inverse of the above).
WString ShownWeightInUnit(int32_t userPounds, int32_t shownPounds, WStringView stored);
// A typed weight re-expressed in the other unit, "%.2f"; a text that is no weight stays as it is.
WString ConvertTypedWeight(bool toPounds, WStringView typed);
// The one rule for a weight the farmer types, whichever page takes it: a decimal number as the
// locale writes it ('.' is taken too), blanks either side, no exponent, not below zero, and small
// enough to stay finite once stored. False, value untouched, for anything else.
bool ReadTypedWeight(WStringView typed, double& value);

// A weight as a script or an exchange file hands it to be stored as it stands: the whole text a
// decimal number ('.' or ',', an exponent as older stores wrote one), blanks either side, not below
// zero and finite once read. An empty text is no weight.
bool IsStorableWeight(WStringView stored);
// "the weight '-4.5' is not a number of 0 or more"
std::string WeightRefusal(WStringView text);

// The leading number of a text as the C library's "%f" scan reads it (',' also taken as the decimal
// mark), 0 when the text does not begin with a number.
float ScanMeasurement(WStringView text);
