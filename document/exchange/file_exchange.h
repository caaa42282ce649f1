// File Import and File Export without the dialogs: a tab-separated text file of animals from an
// older program or a spreadsheet, and the exchange file of the flock or of one animal with the
// pictures copied beside it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/text.h"

class CSafeSaveFile;
class CSheepDoc;

// Export modes by the file's extension (the list views' own numbers).
constexpr int EXPORT_XML = 0;
constexpr int EXPORT_CSV = 1;
constexpr int EXPORT_TEXT = 2;
// "TXT" or none: text; "CSV": comma-separated; "XML": the exchange file; -1 for any other.
int ExportModeOfPath(const std::string& path);

// The text forms of File Export, which File Import reads back. A line per row, the column titles
// first, CR LF after each. CSV: every cell in double quotes, a quote inside it doubled, the cells
// joined by commas. TXT: the cells joined by TAB; a cell that holds a TAB, a quote or a line break
// is quoted as in CSV. The file is Windows-1252 when every character has a byte there, else UTF-8
// after a byte-order mark.
WString TextExportLine(const std::vector<WString>& cells, int mode);
std::string EncodeTextExport(WStringView text);
// An imported text: UTF-8 or UTF-16 after its byte-order mark, UTF-8 when its bytes are well-formed
// UTF-8, else Windows-1252.
WString DecodeTextImport(std::string_view bytes);

// Reads the text file into the document. The first line is a header. When every title in it is one
// of the flock list's column titles, Tattoo among them (a file this program exported), the cells
// are read by their titles; otherwise each line holds the twelve fields of the older layout by
// position. The separator is TAB, or for a .csv file whose header holds no TAB a comma; a cell
// that begins with a quote is read as quoted. Blank lines are skipped. A line that is short of
// fields or that holds a value the animal cannot take (no tattoo, a number that is no whole number
// or out of range) is reported with its number and ends the import; the animals before it stay.
// Gives the number of animals read; the status bar says it.
int ImportTextFile(CSheepDoc& doc, const std::string& path);

// File Import of one file: text for "TXT" and "CSV" (without regard to case), else the exchange
// file. True when something was imported.
bool ImportFile(CSheepDoc& doc, const std::string& path);

// Writes an export through a safe save with the document's file operations: `make` appends the
// content, which takes the file's place only once all of it is on the disk. A failure is reported
// and leaves the file that was there byte for byte as it was. True when the new file is in place.
bool WriteExportFile(CSheepDoc& doc, const std::string& path,
                     const std::function<void(CSafeSaveFile&)>& make);
// Tells that an export to path ran out of memory and left a file there as it was.
void ShowExportOutOfMemory(const std::string& path);

// Writes the exchange file: every animal that passes the criteria, or with currentOnly the current
// animal (none when there is none); then copies the animals' pictures into the "Images" folder
// beside it. Gives the animals written, or -1 when the file could not be written (reported). A
// picture that cannot be copied is reported; the exchange file stands.
int ExportXMLFile(CSheepDoc& doc, const std::string& path, bool currentOnly);
