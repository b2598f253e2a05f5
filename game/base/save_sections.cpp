/*
 * Holds the ordered table of save sections and walks it to write, read or reset the state of each
 * module. Registration order is the order of every walk.
 */
#include "game/base/save_sections.h"

#include <algorithm>

namespace game::save_sections {

namespace {

// A section's callback must not add or clear sections, as that would invalidate the loop calling
// it.
std::vector<Section> g_sections;

}  // namespace

bool add(Section section) {
    // One owner per member: a second writer would silently overwrite the first one's part.
    const bool taken = !section.key.empty() && std::any_of(g_sections.begin(), g_sections.end(), [&](const Section& s) {
        return s.key == section.key;
    });
    if (taken) return false;
    g_sections.push_back(std::move(section));
    return true;
}

const std::vector<Section>& all() { return g_sections; }

void clear() { g_sections.clear(); }

void write_all(eng::Dict& record, const SaveContext& context) {
    for (const Section& s : g_sections)
        if (!s.key.empty() && s.write) record.set(s.key, s.write(context));
}

void read_all(const eng::Dict& record, const eng::SceneTree* tree) {
    for (const Section& s : g_sections) {
        if (!s.read) continue;
        // A keyless section or an absent member yields a null value, so read still runs and can
        // apply its defaults.
        const eng::Var* member = s.key.empty() ? nullptr : record.find(s.key);
        s.read(member ? *member : eng::Var(), tree);
    }
}

void reset_all(const eng::SceneTree* tree) {
    for (const Section& s : g_sections)
        if (s.reset) s.reset(tree);
}

}  // namespace game::save_sections
