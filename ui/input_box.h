// A modal box that asks for one line of text: a caption, a prompt above an
// edit box holding the starting text (selected, so typing replaces it), and
// the buttons OK (also Return) and Cancel (also Escape and the close box).
#pragma once

#include <memory>
#include <string>

namespace ui {

class Dialog;
class Label;
class EditBox;
class Button;
struct ModalHooks;

class InputBox {
 public:
  InputBox(const std::string& caption, const std::string& prompt, const std::string& text);
  ~InputBox();
  InputBox(const InputBox&) = delete;
  InputBox& operator=(const InputBox&) = delete;

  Dialog& Form() { return *form_; }
  Label* Prompt = nullptr;
  EditBox* Edit = nullptr;
  Button* OkButton = nullptr;
  Button* CancelButton = nullptr;

  // Shows the box modally; true when OK ended it. Without a display it ends
  // at once as cancelled.
  bool Run(const ModalHooks* hooks = nullptr);
  const std::string& Text() const;

 private:
  std::unique_ptr<Dialog> form_;
};

// Asks with an input box; true when confirmed with OK, text then holds what
// was typed (it is left alone otherwise).
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& text);

}  // namespace ui
