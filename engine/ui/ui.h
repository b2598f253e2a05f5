#pragma once
// The whole UI toolkit in one include, for screen code.

#include "engine/ui/button.h"
#include "engine/ui/canvas_layer.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "engine/ui/gui.h"
#include "engine/ui/label.h"
#include "engine/ui/line_edit.h"
#include "engine/ui/modal_dialog.h"
#include "engine/ui/popup_menu.h"
#include "engine/ui/range.h"
#include "engine/ui/rich_text_label.h"
#include "engine/ui/scroll_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/texture_rect.h"
#include "engine/ui/viewport_container.h"
