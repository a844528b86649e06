// The program's resources: dialog templates, pictures and icons, built into
// the program from resources/ so that a run never depends on finding them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "ui/ui.h"

namespace ui::detail {

struct EmbeddedFile {
  int Id;
  const unsigned char* Data;
  size_t Size;
};

// A loaded picture or icon: the BMP bytes of its resource.
struct Image {
  int ResourceId = 0;
  bool IsIcon = false;
  int Width = 0;
  int Height = 0;  // positive, whatever the row order
  const unsigned char* Data = nullptr;
  size_t Size = 0;
};

const Image* FindImage(HANDLE handle);
HFONT StoreFont(const LOGFONT& font);
const LOGFONT* FindFont(HFONT font);
HFONT DialogFont(int points, const char* face);  // the font a template names

// The text of resources/dialogs.txt.
const char* DialogTemplateText();

void ResetResources();

}  // namespace ui::detail

// Made at build time from resources/ (cmake/EmbedResources.cmake).
extern const ui::detail::EmbeddedFile LumivertPictures[];
extern const size_t LumivertPictureCount;
extern const ui::detail::EmbeddedFile LumivertIcons[];
extern const size_t LumivertIconCount;
extern const unsigned char LumivertDialogText[];
