// Reading kova-list's listing: "desktop: ROUTE", a heading, then one line
// an entry, "M JUMPABLE VISIBLE PID  TITLE" with the title from column 28.
#include "tests/support/kova_list_output.h"

#include <sstream>

namespace {

const char ROUTE_START[] = "desktop: ";
const char HEADING[] = "  jumpable visible     pid  title";
const char NO_WINDOWS[] = "  (no windows)";
constexpr size_t VISIBLE_COLUMN = 11;
constexpr size_t TITLE_COLUMN = 28;

}  // namespace

bool kova_list_read(const std::string& out, KovaListOutput* listed)
{
    *listed = {};
    std::istringstream lines(out);
    std::string line;
    if (!std::getline(lines, line) || line.rfind(ROUTE_START, 0) != 0)
        return false;
    listed->route = line.substr(sizeof ROUTE_START - 1);
    // A note of the route's (the KWin script's grant) may come before the heading.
    while (std::getline(lines, line) && line != HEADING) {
    }
    if (line != HEADING)
        return false;
    bool entries = true;
    while (std::getline(lines, line)) {
        if (entries && line == NO_WINDOWS)
            continue;
        entries = entries && line.size() >= TITLE_COLUMN && (line[0] == ' ' || line[0] == '>') &&
            line[1] == ' ' && line[VISIBLE_COLUMN - 1] == ' ' && line[TITLE_COLUMN - 2] == ' ';
        if (entries)
            listed->entries.push_back({line[0] == '>', line.compare(2, 3, "yes") == 0,
                                       line.compare(VISIBLE_COLUMN, 3, "yes") == 0,
                                       line.substr(TITLE_COLUMN)});
        else
            listed->verdict += line + "\n";
    }
    return true;
}

std::string kova_list_marked(const KovaListOutput& listed)
{
    std::string marked;
    int marks = 0;
    for (const KovaListEntry& entry : listed.entries)
        if (entry.marked && marks++ == 0)
            marked = entry.title;
    return marks > 1 ? "(more than one)" : marked;
}
