#pragma once
// Font files read through positioned reads instead of a memory map. FreeType maps a font
// file whole, and every glyph it reads from the map makes the kernel map the pages around
// it too: a large CJK collection left about 8 MB of the file resident after a scene's few
// hundred glyphs. Read in small pieces, a face holds only what FreeType copies out.

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

namespace eng::fonts {

/// FT_New_Face, with the file read piece by piece; the stream closes with the face.
FT_Error open_face_from_file(FT_Library library, const std::string& path, int index, FT_Face* face);

}  // namespace eng::fonts
