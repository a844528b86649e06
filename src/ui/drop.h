// What a file dropped on a window gives: the path of the first file of a
// text/uri-list (as file managers offer a drag), or a plain path.
#pragma once

#include <string>

namespace ui {

struct Drop {
  enum Kind {
    Nothing,   // no file in it (empty, only comments, or text that is no path)
    File,      // a file of this computer: Path
    Elsewhere  // not a file of this computer (another host, another scheme): Uri
  };
  Kind What = Nothing;
  std::string Path;
  std::string Uri;  // the entry as it was dropped
};

// Reads dropped text: the first entry of a URI list ("#" lines are
// comments; lines end in CR LF or LF). A file: URI gives its path with the
// percent escapes decoded, when it names no host or this one (`host`, or
// "localhost"); any other URI is Elsewhere. A line that is a plain absolute
// path is taken as it is. A path that would hold a zero byte or a line break
// once decoded is Nothing.
Drop ReadDrop(const std::string& text, const std::string& host);

// The host name of this computer, as file: URIs name it.
std::string ThisHost();

}  // namespace ui
