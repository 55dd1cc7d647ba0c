#pragma once
// tag_name: the name that the check of an end tag against its start tag compares.
#include <string_view>

// For a start or end tag token: after "<" (or "</"), the longest run of ASCII letters,
// digits, "-", "_" and ":". A view into `tag`.
std::string_view tag_name(std::string_view tag);

// Whether tag_name(tag) is `name`, itself a tag name: compares the bytes in place.
bool tag_has_name(std::string_view tag, std::string_view name);
