#include "app/checks/report.h"

#include <cstdio>
#include <cstring>

#include "app/shell/ids.h"
#include "app/shell/message_dialog.h"

int MessageShown;
void (*BeforeMessageDialog)();

void ShowMessageDialog(ui::HWND owner, int base) {
  if (BeforeMessageDialog) BeforeMessageDialog();
  MessageShown = 1;
  RunMessageDialog(owner, base);
}

void ReportError(ui::HWND owner, const char* text) {
  SetMessageCaption(text);
  ShowMessageDialog(owner, MessageReadError);
}

void SetMessageCaption(const char* text) {
  if (text == nullptr || text[0] == '\0') return;
  size_t n = std::strlen(text);
  if (n > sizeof MessageCaption - 1) n = sizeof MessageCaption - 1;
  std::memcpy(MessageCaption, text, n);
  MessageCaption[n] = '\0';
}

void TellAboutFile(const char* path, const char* reason) {
  if (ui::HasUser()) return;
  std::fprintf(stderr, "lumivert: %s: %s\n", path && path[0] ? path : "(no file named)", reason);
}

void TellProblem(const char* text) {
  if (ui::HasUser() || text == nullptr || text[0] == '\0') return;
  std::fprintf(stderr, "lumivert: %s\n", text);
}
