// kova-list's standard output as the tests read it: the route line, and
// the entries in the order listed, each with its mark, its jumpable and
// visible columns and its title as printed.
#pragma once

#include <string>
#include <vector>

struct KovaListEntry {
    bool marked;  // the line starts with >
    bool jumpable;
    bool visible;  // no for a minimized window
    std::string title;  // as printed, escapes and all
};

struct KovaListOutput {
    std::string route;  // the first line, without "desktop: "
    std::vector<KovaListEntry> entries;
    std::string verdict;  // the lines after the entries
};

// false when out is not laid out as kova-list lays out a listing.
bool kova_list_read(const std::string& out, KovaListOutput* listed);

// The title of the one entry marked, "" when none is; "(more than one)"
// when more are.
std::string kova_list_marked(const KovaListOutput& listed);
