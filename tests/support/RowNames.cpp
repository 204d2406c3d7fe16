/*
 * Builds a test name from free text, leaving no '_' at either end.
 */
#include "RowNames.h"

#include <cctype>

std::string testNameOf(std::string_view description) {
    std::string name;
    for (const char c : description) {
        // The cast is needed because isalnum is undefined for negative values, which a plain char
        // can hold.
        if (std::isalnum(static_cast<unsigned char>(c)))
            name += c;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}
