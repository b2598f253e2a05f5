#pragma once
// Ids that one data table names of another: the skills and items of each hero and each
// character type, and the monster types of data/monster_scenes.json. The game passes an
// unknown id over where it meets one; this says so, one line per unknown id, so whoever
// edits the data learns of it at the start and not from a missing skill in play.

namespace game::table_check {

/// One warning line for each id a table names that its catalogue lacks; how many.
int report_unknown_ids();
/// The same, the first time in the run only (the main menu asks).
void report_unknown_ids_once();

}  // namespace game::table_check
