// Modal dialogs from the templates of resources/dialogs.txt, made into the
// system's in-memory dialog templates (DLGTEMPLATE, with the template's font,
// styles and dialog units), message boxes and the file dialogs.
#include <algorithm>
#include <cstring>
#include <vector>

#include "ui/templates.h"
#include "ui/win32/native.h"

namespace ui::win32 {

namespace {

// The words of a DLGTEMPLATE and its items, each item on a 4-byte boundary.
class TemplateWords {
 public:
  void Word(unsigned value) { words_.push_back(static_cast<WORD>(value)); }
  void Dword(uint32_t value) {
    Word(value & 0xFFFF);
    Word(value >> 16);
  }
  void Text(const std::string& text) {
    for (wchar_t c : Widen(text)) Word(static_cast<WORD>(c));
    Word(0);
  }
  void Align() {
    if (words_.size() % 2 != 0) Word(0);
  }
  const DLGTEMPLATE* Data() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

 private:
  std::vector<WORD> words_;
};

bool IsImage(const detail::ControlTemplate& c) { return c.Kind == "picture" || c.Kind == "icon"; }

// The dialog classes' atoms in a template.
constexpr WORD ButtonAtom = 0x0080;
constexpr WORD EditAtom = 0x0081;
constexpr WORD StaticAtom = 0x0082;

void WriteItem(TemplateWords* out, const detail::ControlTemplate& c) {
  out->Align();
  out->Dword(c.Style);
  out->Dword(c.ExStyle);
  // Pictures and icons take the size of their image.
  out->Word(static_cast<WORD>(c.X));
  out->Word(static_cast<WORD>(c.Y));
  out->Word(static_cast<WORD>(IsImage(c) ? 0 : c.Width));
  out->Word(static_cast<WORD>(IsImage(c) ? 0 : c.Height));
  out->Word(static_cast<WORD>(c.Id));
  if (c.Kind == "progress") {
    out->Text(PROGRESS_CLASSA);
  } else {
    out->Word(0xFFFF);
    if (c.Kind == "pushbutton" || c.Kind == "defpushbutton" || c.Kind == "checkbox" || c.Kind == "radio") {
      out->Word(ButtonAtom);
    } else if (c.Kind == "edit") {
      out->Word(EditAtom);
    } else {
      out->Word(StaticAtom);
    }
  }
  out->Text(IsImage(c) ? "" : c.Text);
  out->Word(0);  // no creation data
}

TemplateWords BuildTemplate(const detail::DialogTemplate& t) {
  TemplateWords out;
  out.Dword(t.Style | DS_SETFONT);
  // The caption's "?" button; not every system adds it for the dialog style.
  out.Dword((t.Style & DS_CONTEXTHELP) ? WS_EX_CONTEXTHELP : 0);
  out.Word(static_cast<WORD>(t.Controls.size()));
  out.Word(static_cast<WORD>(t.X));
  out.Word(static_cast<WORD>(t.Y));
  out.Word(static_cast<WORD>(t.Width));
  out.Word(static_cast<WORD>(t.Height));
  out.Word(0);  // no menu
  out.Word(0);  // the dialog class
  out.Text(t.Caption);
  out.Word(static_cast<WORD>(t.FontPoints));
  out.Text(t.FontFace);
  for (const detail::ControlTemplate& c : t.Controls) WriteItem(&out, c);
  return out;
}

struct DialogStart {
  const detail::DialogTemplate* Template;
  DLGPROC Procedure;
  LPARAM Param;
};

const wchar_t TemplateProperty[] = L"LumivertTemplate";

// The template's pictures and icons, in its controls: the system makes the
// controls in template order, each after the one before.
void PutImages(::HWND dialog, const detail::DialogTemplate& t) {
  ::HWND child = ::GetWindow(dialog, GW_CHILD);
  for (const detail::ControlTemplate& c : t.Controls) {
    if (child == nullptr) return;
    if (c.Kind == "picture") {
      SendMessageW(child, STM_SETIMAGE, IMAGE_BITMAP,
                   reinterpret_cast<LPARAM>(NativeHandle<HBITMAP>(TemplateImage(c.Resource, false))));
    } else if (c.Kind == "icon") {
      SendMessageW(child, STM_SETIMAGE, IMAGE_ICON,
                   reinterpret_cast<LPARAM>(NativeHandle<HICON>(TemplateImage(c.Resource, true))));
    }
    child = ::GetWindow(child, GW_HWNDNEXT);
  }
}

// On a screen of more than 96 dots per inch the dialog manager converts
// dialog units with the template font's size there, which need not be the
// layer's units times the scale: every control and the dialog take the
// layer's places (base units 6 x 13, position and size each converted),
// scaled, so the layout is the one at 96 made larger.
void PlaceScaled(::HWND dialog, const detail::DialogTemplate& t) {
  if (!Scaling()) return;
  auto across = [](int units) { return Scaled(MulDiv(units, 6, 4)); };
  auto down = [](int units) { return Scaled(MulDiv(units, 13, 8)); };
  ::HWND child = ::GetWindow(dialog, GW_CHILD);
  for (const detail::ControlTemplate& c : t.Controls) {
    if (child == nullptr) break;
    ::RECT now;
    ::GetWindowRect(child, &now);
    int width = IsImage(c) ? now.right - now.left : across(c.Width);
    int height = IsImage(c) ? now.bottom - now.top : down(c.Height);
    ::SetWindowPos(child, nullptr, across(c.X), down(c.Y), width, height, SWP_NOZORDER | SWP_NOACTIVATE);
    child = ::GetWindow(child, GW_HWNDNEXT);
  }
  ::RECT frame{0, 0, across(t.Width), down(t.Height)};
  ::AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
  ::SetWindowPos(dialog, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// An edit that holds the focus reports losing it before Return, Escape or
// the close request act, as leaving it would: the system's dialog manager
// would act at once, and what was typed would not be taken.
void CommitFocusedEdit(::HWND dialog) {
  ::HWND focus = ::GetFocus();
  wchar_t name[16];
  if (focus == nullptr || ::GetParent(focus) != dialog || GetClassNameW(focus, name, 16) == 0 ||
      lstrcmpiW(name, L"Edit") != 0) {
    return;
  }
  SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(focus), EN_KILLFOCUS), reinterpret_cast<LPARAM>(focus));
}

}  // namespace

void CommitBeforeKey(const ::MSG& msg) {
  if (msg.message != WM_KEYDOWN || (msg.wParam != VK_RETURN && msg.wParam != VK_ESCAPE)) return;
  // The program's dialogs only, not the system's own (a file dialog).
  ::HWND top = GetAncestor(msg.hwnd, GA_ROOT);
  if (top != nullptr && GetPropW(top, TemplateProperty) != nullptr) CommitFocusedEdit(top);
}

namespace {

// The keys of the system's modal dialog loops pass here before its dialog
// manager handles them.
LRESULT CALLBACK DialogKeys(int code, WPARAM wparam, LPARAM lparam) {
  if (code == MSGF_DIALOGBOX) CommitBeforeKey(*reinterpret_cast<const ::MSG*>(lparam));
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

// The one dialog procedure the system calls: it calls the layer's, with the
// layer's handles and, for WM_HELP, the layer's HELPINFO.
INT_PTR CALLBACK DialogProcedure(::HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    auto* start = reinterpret_cast<const DialogStart*>(lparam);
    SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(start->Procedure));
    SetPropW(dialog, TemplateProperty, reinterpret_cast<::HANDLE>(static_cast<intptr_t>(start->Template->Id)));
    PutImages(dialog, *start->Template);
    PlaceScaled(dialog, *start->Template);
    if (start->Procedure == nullptr) return TRUE;
    return start->Procedure(Handle(dialog), message, static_cast<WPARAM>(Handle(reinterpret_cast<::HWND>(wparam))),
                            start->Param);
  }
  auto procedure = reinterpret_cast<DLGPROC>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (procedure == nullptr) return FALSE;
  if (message == WM_HELP) {
    const auto* native = reinterpret_cast<const ::HELPINFO*>(lparam);
    ui::HELPINFO info;
    info.iContextType = native->iContextType;
    info.iCtrlId = native->iCtrlId;
    info.hItemHandle = Handle(static_cast<::HWND>(native->hItemHandle));
    info.dwContextId = native->dwContextId;
    info.MousePos = ui::POINT{Unscaled(native->MousePos.x), Unscaled(native->MousePos.y)};
    return procedure(Handle(dialog), message, wparam, reinterpret_cast<LPARAM>(&info));
  }
  if (message == WM_NCDESTROY) RemovePropW(dialog, TemplateProperty);
  INT_PTR handled = procedure(Handle(dialog), message, wparam, UnscaledPointParam(message, lparam));
  // The close request, when the procedure leaves it to the dialog manager.
  if (!handled && message == WM_SYSCOMMAND && (wparam & 0xFFF0) == SC_CLOSE && ::IsWindow(dialog)) {
    CommitFocusedEdit(dialog);
  }
  return handled;
}

// A file dialog's filter: pairs of 8-bit texts ended by an empty one, made
// wide.
std::wstring WideFilter(const char* filter) {
  std::wstring wide;
  if (filter == nullptr) return wide;
  for (const char* p = filter; *p != '\0'; p += std::strlen(p) + 1) {
    wide += Widen(p);
    wide += L'\0';
  }
  wide += L'\0';
  return wide;
}

// The root of the Windows folder's drive, where a dialog for a path without
// a folder opens.
std::wstring WindowsDriveRoot() {
  wchar_t folder[MAX_PATH];
  UINT n = GetWindowsDirectoryW(folder, MAX_PATH);
  if (n >= 2 && n < MAX_PATH && folder[1] == L':') return std::wstring(folder, 2) + L"\\";
  return L"C:\\";
}

int RunFileDialog(bool save, ui::OPENFILENAME* ofn) {
  if (ofn == nullptr || ofn->lpstrFile == nullptr || ofn->nMaxFile == 0) return 0;
  std::wstring filter = WideFilter(ofn->lpstrFilter);
  std::wstring title = Widen(ofn->lpstrTitle ? ofn->lpstrTitle : "");
  std::wstring folder = Widen(ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "");
  if (folder.empty()) folder = WindowsDriveRoot();
  std::vector<wchar_t> file(ofn->nMaxFile, L'\0');
  std::wstring name = Widen(ofn->lpstrFile);
  name.copy(file.data(), std::min(name.size(), file.size() - 1));
  std::vector<wchar_t> file_title(ofn->nMaxFileTitle > 0 ? ofn->nMaxFileTitle : 1, L'\0');

  OPENFILENAMEW native = {};
  native.lStructSize = sizeof native;
  native.hwndOwner = Native(ofn->hwndOwner);
  native.lpstrFilter = filter.size() > 1 ? filter.c_str() : nullptr;
  native.nFilterIndex = ofn->nFilterIndex;
  native.lpstrFile = file.data();
  native.nMaxFile = static_cast<DWORD>(file.size());
  native.lpstrFileTitle = file_title.data();
  native.nMaxFileTitle = static_cast<DWORD>(file_title.size());
  native.lpstrInitialDir = folder.c_str();
  native.lpstrTitle = title.empty() ? nullptr : title.c_str();
  // The program's folder stays what it was: a relative path keeps its meaning.
  native.Flags = ofn->Flags | OFN_EXPLORER | OFN_NOCHANGEDIR;
  CloseHelpPopup();
  BOOL chosen = save ? GetSaveFileNameW(&native) : GetOpenFileNameW(&native);
  if (!chosen) return 0;
  CopyNarrow(file.data(), ofn->lpstrFile, static_cast<int>(ofn->nMaxFile));
  if (ofn->lpstrFileTitle != nullptr) {
    CopyNarrow(file_title.data(), ofn->lpstrFileTitle, static_cast<int>(ofn->nMaxFileTitle));
  }
  ofn->nFilterIndex = native.nFilterIndex;
  return 1;
}

}  // namespace

}  // namespace ui::win32

namespace ui {

using namespace win32;

INT_PTR DialogBoxParam(void* /*instance*/, int template_id, HWND owner, DLGPROC proc, LPARAM param) {
  const detail::DialogTemplate* t = detail::FindTemplate(template_id);
  if (t == nullptr) return -1;
  static HHOOK keys = SetWindowsHookExW(WH_MSGFILTER, DialogKeys, nullptr, GetCurrentThreadId());
  (void)keys;
  TemplateWords words = BuildTemplate(*t);
  DialogStart start{t, proc, param};
  CloseHelpPopup();
  INT_PTR result = DialogBoxIndirectParamW(Instance(), words.Data(), Native(owner), DialogProcedure,
                                           reinterpret_cast<LPARAM>(&start));
  CloseHelpPopup();
  return result;
}

int EndDialog(HWND dialog, INT_PTR result) { return ::EndDialog(Native(dialog), result) ? 1 : 0; }

int DialogTemplateId(HWND dialog) {
  return static_cast<int>(reinterpret_cast<intptr_t>(GetPropW(Native(dialog), TemplateProperty)));
}

int MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  std::wstring wide_caption = Widen(caption ? caption : "");
  return MessageBoxW(Native(owner), Widen(text ? text : "").c_str(), caption ? wide_caption.c_str() : nullptr, type);
}

int GetOpenFileName(OPENFILENAME* ofn) { return RunFileDialog(false, ofn); }
int GetSaveFileName(OPENFILENAME* ofn) { return RunFileDialog(true, ofn); }

}  // namespace ui
