// The one way in to the keys (console.h): each call goes to the keyboard attached, a session's
// or a test's.
#include "console.h"

namespace console {

namespace {
keyboard* attached = nullptr;
}

void attach(keyboard* k) {
  attached = k;
}

int read_key() {
  return attached != nullptr ? attached->read_key() : end_of_input;
}

int input_error() {
  return attached != nullptr ? attached->input_error() : 0;
}

void echo(char c) {
  if (attached != nullptr) {
    attached->echo(c);
  }
}

void flush_echo() {
  if (attached != nullptr) {
    attached->flush_echo();
  }
}

bool key_waiting() {
  return attached != nullptr && attached->key_waiting();
}

void keep_watch() {
  if (attached != nullptr) {
    attached->keep_watch();
  }
}

void last_keys(int count) {
  if (attached != nullptr) {
    attached->last_keys(count);
  }
}

}  // namespace console
