// SPDX-License-Identifier: MIT
#include "config/ConfigDiff.h"

#include "config/SetTable.h"

namespace rv::config {

using namespace detail;

namespace {

using Values = std::vector<std::pair<std::string, Json>>;

// Returns a copy of the first value named field, or nullopt. Because of this, a field one side
// lacks compares unequal to any value the other side has.
std::optional<Json> Find(const Values& values, const std::string& field)
{
    for (const auto& [name, value] : values) {
        if (name == field) {
            return value;
        }
    }
    return std::nullopt;
}

// The fields of one record object on either side, in record order: the left side's fields
// first, then those only the right side names.
void Compare(const SetOps& set, int number, const Json* left, const Json* right, std::vector<FieldChange>& out)
{
    // A side with no record contributes no values, so every field of the other side is reported
    // with one side empty.
    const Values l = left != nullptr ? set.canonical(*left) : Values{};
    const Values r = right != nullptr ? set.canonical(*right) : Values{};
    for (std::string_view name : set.fieldNames()) {
        for (const Values* side : {&l, &r}) {
            for (const auto& [field, value] : *side) {
                // "phones[2]" belongs to "phones"; each field is looked at once, from its first side.
                const bool ofThisName = field.compare(0, name.size(), name) == 0 &&
                                        (field.size() == name.size() || field[name.size()] == '[');
                // A right-side field that the left side also names was already compared in the
                // left pass.
                if (!ofThisName || (side == &r && Find(l, field))) {
                    continue;
                }
                std::optional<Json> a = Find(l, field);
                std::optional<Json> b = Find(r, field);
                // Example: the left side has phones[2] "123" and the right side lacks it, so a
                // holds "123", b is nullopt, and one change is recorded.
                if (a != b) {
                    out.push_back({set.name, number, field, std::move(a), std::move(b)});
                }
            }
        }
    }
}

const Json* Member(const Json& doc, const char* name)
{
    const auto it = doc.find(name);
    return it == doc.end() ? nullptr : &*it;
}

} // namespace

std::string FieldChange::path() const
{
    // For set "channels", number 3 and field "name1" the result is "channels[3].name1". With
    // number 0, "base" and "baudRate" give "base.baudRate".
    return set + (number != 0 ? "[" + std::to_string(number) + "]" : "") + "." + field;
}

std::vector<FieldChange> Diff(const Document& left, const Document& right)
{
    std::vector<FieldChange> changes;
    for (const SetOps& set : Sets()) {
        const Json* l = Member(left.json(), set.name);
        const Json* r = Member(right.json(), set.name);
        if (l == nullptr && r == nullptr) {
            continue;
        }
        // A set without a key is a single record, reported with number 0.
        if (set.key == nullptr) {
            Compare(set, 0, l, r, changes);
            continue;
        }
        // Numbers from 1 to set.count are tried in turn. A number neither side holds adds no rows.
        for (std::size_t n = 1; n <= set.count; ++n) {
            const Json* le = l != nullptr ? FindEntry(*l, set.key, set.count, n) : nullptr;
            const Json* re = r != nullptr ? FindEntry(*r, set.key, set.count, n) : nullptr;
            if (le != nullptr || re != nullptr) {
                Compare(set, static_cast<int>(n), le, re, changes);
            }
        }
    }
    return changes;
}

Json DiffToJson(const std::vector<FieldChange>& changes)
{
    Json rows = Json::array();
    for (const FieldChange& c : changes) {
        Json row = {{"path", c.path()}, {"set", c.set}};
        if (c.number != 0) {
            row["number"] = c.number;
        }
        row["field"] = c.field;
        // A side that does not name the field gets no member in the row.
        if (c.left) {
            row["left"] = *c.left;
        }
        if (c.right) {
            row["right"] = *c.right;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

} // namespace rv::config
