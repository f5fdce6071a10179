#pragma once

// The fixed catalogue of My menu entries the toolbar row and the customisation dialog share:
// index 0 is the separator, 1 to 14 are commands. The setting MyMenu lists entry indexes as
// decimal text, each followed by a backslash ("1\0\3\").

#include <QString>
#include <QStringList>

namespace MyMenuCatalogue {

constexpr int kEntryCount = 15;
constexpr int kSeparator = 0;

// Name string ids, command ids, toolbar icons and their disabled forms, dialog list icons.
constexpr int kNameId[kEntryCount] = {2193, 2145, 2352, 2155,  2242,  2117,  2101, 2188,
                                      2166, 2218, 2171, 59401, 59400, 59405, 59402};
constexpr int kCommand[kEntryCount] = {0,     32992, 32993, 32994, 32996, 32997, 32998, 32999,
                                       33000, 33001, 33002, 33003, 33004, 33005, 33006};
constexpr unsigned kIcon[kEntryCount] = {1849, 1893, 1894, 1895, 1897, 1898, 1899, 1900,
                                         1901, 1903, 1902, 1906, 1907, 1904, 1905};
constexpr unsigned kDisabledIcon[kEntryCount] = {1849, 1909, 1910, 1911, 1913, 1914, 1915, 1916,
                                                 1917, 1919, 1918, 1922, 1923, 1920, 1921};
constexpr unsigned kListIcon[kEntryCount] = {955, 958, 959, 960, 962, 963, 964, 965,
                                             966, 967, 968, 971, 972, 969, 970};
// The right list's picture for a separator row.
constexpr unsigned kBlankListIcon = 1850;

// The entry an element of the list names: its decimal value as the standard conversion reads it
// (leading blanks and a sign allowed, digits up to the first other character, nothing read is
// 0), saturated rather than overflowing; -1 when that value lies outside 0 to 14.
int EntryIndex(const QString& element);

// The elements of a MyMenu text: the text up to each backslash in turn, stopping at an empty
// element or where no backslash follows.
QStringList Elements(const QString& text);

// The entry's name from the string table.
QString EntryName(int index);

}  // namespace MyMenuCatalogue
