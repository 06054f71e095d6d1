// A command line's comma-separated list option (switch names, frame ranges,
// entry numbers): the game's own command line and the writers' share it. An
// empty item (two commas together, a comma at either end) is a wrong value
// like any other, never dropped: "1,,2" is more likely a number lost than
// two numbers meant.
#pragma once

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// The items of a list as given, empty ones among them ("" gives one empty
// item).
inline std::vector<std::string> host_list_items(const std::string& text) {
    std::vector<std::string> items;
    for (size_t from = 0;;) {
        const size_t comma = text.find(',', from);
        items.push_back(text.substr(from, comma == std::string::npos ? comma : comma - from));
        if (comma == std::string::npos) return items;
        from = comma + 1;
    }
}

// A list of at least one item, none of them empty, each of which item_wrong
// takes (it answers "" or what is wrong). none follows the value when it
// names nothing at all ("" or commas alone). The option splits its values
// itself, rather than by CLI11's delimiter: a value of commas alone would
// otherwise split to nothing and the next word of the command line be taken
// as the list.
inline CLI::Validator host_list_option(const std::string& none,
                                       std::function<std::string(const std::string&)> item_wrong) {
    return CLI::Validator(
        [none, item_wrong](std::string& text) -> std::string {
            const std::vector<std::string> items = host_list_items(text);
            if (std::all_of(items.begin(), items.end(),
                            [](const std::string& item) { return item.empty(); }))
                return text + " " + none;
            for (const std::string& item : items)
                if (item.empty())
                    return text + " has an empty item (two commas together, or a comma at "
                                  "its start or end), which names nothing";
            for (const std::string& item : items) {
                const std::string wrong = item_wrong(item);
                if (!wrong.empty()) return wrong;
            }
            return std::string();
        },
        "");
}
