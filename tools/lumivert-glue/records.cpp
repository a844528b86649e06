// Prints the record in each of INSTALLER and SCRSAVER, found at the entry's
// marker position and unpacked as the programs themselves do.
#include "tools/lumivert-glue/records.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/glue/glue.h"
#include "core/glue/inject.h"
#include "core/glue/verify.h"
#include "os/bytes.h"
#include "core/records/program_sets.h"
#include "core/records/records.h"
#include "tools/lumivert-glue/escape.h"

namespace {

// Gathers the listing in Text instead of printing it, so that when the second record cannot be
// read, standard output gets nothing rather than half a JSON object. Begin, then Str and Num, then
// End make one record; the outermost braces are added by PrintRecords.
struct Output {
  bool Json = false;
  bool First = true;
  std::string Text;

  void Begin(const char* name, const char* title, int length, int32_t at) {
    if (Json) {
      // Leaves the object open with two fields already in it. That is why Str and Num can start
      // with a comma without asking whether they come first.
      Text += std::string(First ? "" : ",") + "\"" + name + "\":{\"length\":" + std::to_string(length) +
              ",\"marker\":" + std::to_string(at);
    } else {
      Text += std::string(title) + " record (" + std::to_string(length) + " bytes at " + std::to_string(at) + "):\n";
    }
    // From now on Begin puts a comma before the next record.
    First = false;
  }
  void End() {
    if (Json) Text += "}";
  }
  // A line of the plain listing: the key in a column of its own, the value.
  void Line(const char* key, const std::string& value) {
    // Values line up 18 characters after the start of the key: "yes" gets 15 spaces and
    // "display_command" 3. The cap of 17 leaves at least one space after a longer key and keeps
    // the unsigned subtraction from going below zero.
    Text += "  " + std::string(key) + std::string(18 - std::min<size_t>(17, std::strlen(key)), ' ') + value + "\n";
  }
  void Str(const char* key, const std::string& value) {
    if (Json) {
      // Only the value is escaped. Keys are literals in this file and must stay free of quotes and
      // backslashes.
      Text += ",\"" + std::string(key) + "\":" + JsonText(value);
    } else {
      Line(key, EscapedText(value));
    }
  }
  // Takes a long long so that signed and unsigned 32-bit fields both keep their value: 4294967295
  // read by LoadU32 does not turn into -1.
  void Num(const char* key, long long value) {
    if (Json) {
      Text += ",\"" + std::string(key) + "\":" + std::to_string(value);
    } else {
      Line(key, std::to_string(value));
    }
  }
};

// The system a program entry is for, from its first bytes.
std::string LastSystem;

// The unpacked record of an entry, or a reason. Only the bytes up to the
// record are read (expanded), whatever size the entry states.
bool RecordOf(const char* name, int length, std::string* record, int32_t* at, std::string* reason) {
  // Looks among data entries only, so an inline entry of the same name does not count as a
  // program.
  const GlueEntry* e = GlueFind(name, FindData);
  if (e == nullptr) {
    *reason = std::string("no entry ") + name;
    return false;
  }
  *at = EntryMarkerPosition(*e);
  uint8_t head[4];
  // An entry shorter than 4 bytes is read only as far as it goes, and an empty one is not read at
  // all; its system is then -1.
  int32_t head_size = EntryDataSize(*e) < 4 ? EntryDataSize(*e) : 4;
  int system = head_size > 0 && GlueReadEntryData(name, 0, head, head_size)
                   ? ProgramSystemOf(head, static_cast<size_t>(head_size))
                   : -1;
  // Set on the way, even when the record itself is refused further down. The next call replaces
  // it, so the caller has to use it before asking for another record.
  LastSystem = system < 0 ? "unknown" : TargetSystemNames[system];
  // Added up in 64 bits, since the position comes from the file: one close to INT32_MAX plus the
  // header and the length would overflow an int32_t and might pass the test.
  if (*at < 0 || static_cast<int64_t>(*at) + RecordHeaderSize + length > EntryDataSize(*e)) {
    *reason = std::string("entry ") + name + ": no record at its marker position";
    return false;
  }
  // Room for the header and the record in one piece, as UnpackRecord is handed the header's
  // address and works on the bytes in place.
  std::string tagged(static_cast<size_t>(RecordHeaderSize + length), '\0');
  auto* bytes = reinterpret_cast<uint8_t*>(tagged.data());
  if (!GlueReadEntryData(name, *at, bytes, RecordHeaderSize + length)) {
    *reason = std::string("entry ") + name + ": data damaged or cut short";
    return false;
  }
  // Tested before the length, so that a program whose marker was never replaced gets its own
  // message instead of being called damaged.
  if (LoadU32(bytes) == InjectionMarkerFirst) {
    *reason = std::string("entry ") + name + ": its record was never written (the marker is still there)";
    return false;
  }
  // The length in the header must equal the one expected. It is compared first, so UnpackRecord
  // does not run on a record of another size.
  if (LoadI32(bytes + 4) != length || !UnpackRecord(bytes)) {
    *reason = std::string("entry ") + name + ": damaged record";
    return false;
  }
  *record = tagged.substr(RecordHeaderSize);
  return true;
}

}  // namespace

// Returns the exit status: 0, 1 for an unusable archive or record, 2 for a usage error. Both
// records must be readable, INSTALLER first; main flushes the output afterwards and checks it.
int PrintRecords(const std::vector<const char*>& args) {
  Output out;
  const char* path = nullptr;
  for (const char* a : args) {
    if (std::strcmp(a, "--json") == 0) {
      out.Json = true;
    } else if (path == nullptr && a[0] != '-') {
      path = a;
    } else {
      // Reached for an unknown option, a second FILE, and also a lone "-", which is not accepted
      // as a file here.
      std::fprintf(stderr, "lumivert-glue: records [--json] FILE\nTry 'lumivert-glue --help'.\n");
      return 2;
    }
  }
  if (path == nullptr) {
    std::fprintf(stderr, "lumivert-glue: records: FILE is missing\nTry 'lumivert-glue --help'.\n");
    return 2;
  }
  // Clears the errors of earlier calls before the archive is opened, as the other commands do.
  GlueResetErrors(0);
  char reason[GlueReasonSize];
  if (GlueOpen(path) == InvalidFile) {
    std::fprintf(stderr, "lumivert-glue: %s: %s\n", path,
                 GlueOpenStage == OpenStage::NotOpened ? "cannot open" : "not an archive (no directory found)");
    return 1;
  }
  if (!GlueVerifyDirectory(reason)) {
    std::fprintf(stderr, "lumivert-glue: %s: %s\n", path, reason);
    return 1;
  }
  std::string r;
  int32_t at = 0;
  std::string why;
  if (out.Json) out.Text = "{";
  if (!RecordOf("INSTALLER", InstallerRecordSize, &r, &at, &why)) {
    std::fprintf(stderr, "lumivert-glue: %s: %s\n", path, why.c_str());
    return 1;
  }
  // Points into the characters of `r`, so it holds only until the next RecordOf replaces them.
  const auto* b = reinterpret_cast<const uint8_t*>(r.data());
  // Captures `b` by reference, so after `b` is set to the second record the same lambda reads from
  // that one.
  auto text = [&](int offset, int width) { return RecordText(b + offset, width); };
  out.Begin("installer", "INSTALLER", InstallerRecordSize, at);
  out.Str("system", LastSystem);
  out.Num("fixed_7", LoadI32(b + InstallerFixed7));
  out.Str("saver_file", text(InstallerSaverName, InstallerSaverNameWidth));
  out.Str("projector_file", text(InstallerProjector, InstallerProjectorWidth));
  out.Str("fixed_2a", text(InstallerFixed2a, InstallerFixed2aWidth));
  out.Str("extra_file", text(InstallerExtraName, InstallerExtraNameWidth));
  // Needs a name for every slot: if InstallerMessageCount grew, the missing ones would be null
  // pointers, and Str cannot build a key from null.
  const char* slots[InstallerMessageCount] = {"msg_question", "msg_installed", "msg_error", "msg_reserved",
                                              "msg_decompress"};
  for (int i = 0; i < InstallerMessageCount; ++i) {
    // The messages are slots of equal width, one after another: slot 2, msg_error, starts two
    // widths after InstallerMessages.
    out.Str(slots[i], text(InstallerMessages + InstallerMessageWidth * i, InstallerMessageWidth));
  }
  out.Str("yes", text(InstallerYes, InstallerYesWidth));
  out.Str("no", text(InstallerNo, InstallerNoWidth));
  // Single bytes are shown as numbers, not as yes or no, so an unexpected value such as 7 stays
  // visible.
  out.Num("compressed", b[InstallerCompressed]);
  out.Num("action", b[InstallerAction]);
  out.Str("readme_file", text(InstallerReadme, InstallerReadmeWidth));
  out.Str("library", text(InstallerLibrary, InstallerLibraryWidth));
  out.Str("display_command", text(InstallerDisplayCommand, InstallerDisplayCommandWidth));
  out.Str("entry_dll", text(InstallerDllEntry, InstallerDllEntryWidth));
  out.Str("entry_extra", text(InstallerExtraEntry, InstallerExtraEntryWidth));
  out.Str("entry_preview", text(InstallerPreviewEntry, InstallerPreviewEntryWidth));
  out.Str("entry_setting", text(InstallerSettingEntry, InstallerSettingEntryWidth));
  out.Str("entry_saver", text(InstallerSaverEntry, InstallerSaverEntryWidth));
  out.Num("progress_total", LoadI32(b + InstallerProgressTotal));
  out.Num("fixed_12121212", LoadU32(b + InstallerFixed12));
  out.End();

  if (!RecordOf("SCRSAVER", SaverRecordSize, &r, &at, &why)) {
    std::fprintf(stderr, "lumivert-glue: %s: %s\n", path, why.c_str());
    return 1;
  }
  // Has to be set again: RecordOf has given `r` new contents, and the old pointer may lead to
  // freed memory.
  b = reinterpret_cast<const uint8_t*>(r.data());
  out.Begin("saver", "SCRSAVER", SaverRecordSize, at);
  out.Str("system", LastSystem);
  out.Num("fixed_7", LoadI32(b + SaverFixed7));
  out.Str("projector_file", text(SaverExeName, SaverExeNameWidth));
  out.Str("saver_name", text(SaverName, SaverNameWidth));
  out.Str("line_1", text(SaverMessage1, SaverMessage1Width));
  out.Str("line_2", text(SaverMessage2, SaverMessage2Width));
  out.Str("line_3", text(SaverMessage3, SaverMessage3Width));
  out.Str("text_a", text(SaverTextA, SaverTextAWidth));
  out.Str("text_b", text(SaverTextB, SaverTextBWidth));
  out.Str("class_1", text(SaverClass1, SaverClass1Width));
  out.Str("class_2", text(SaverClass2, SaverClass2Width));
  out.Str("class_3", text(SaverClass3, SaverClass3Width));
  out.Str("class_4", text(SaverClass4, SaverClass4Width));
  out.Str("class_5", text(SaverClass5, SaverClass5Width));
  out.Str("class_6", text(SaverClass6, SaverClass6Width));
  out.Str("library", text(SaverLibrary, SaverLibraryWidth));
  out.Num("interactive", b[SaverInteractive]);
  out.Num("has_preview", b[SaverHasPreview]);
  out.Num("byte_851", b[SaverFlag851]);
  out.Str("link_url", text(SaverLinkUrl, SaverLinkUrlWidth));
  out.Num("link_x", LoadI32(b + SaverLinkX));
  out.Num("link_y", LoadI32(b + SaverLinkY));
  out.Num("link_width", LoadI32(b + SaverLinkWidth));
  out.Num("link_height", LoadI32(b + SaverLinkHeight));
  out.Num("fixed_8", LoadI32(b + SaverFixed8));
  out.Num("fixed_1", LoadI32(b + SaverFixed1));
  out.End();
  if (out.Json) out.Text += "}\n";
  GlueClose(GlueReaderHandle());
  // Whether this output was taken is not checked here; main does so through FinishOutput, which
  // turns a failure into status 1.
  std::fputs(out.Text.c_str(), stdout);
  return 0;
}
