#pragma once

#include "vcl/Controls.h"
#include "vcl/WindowBinding.h"

namespace vcl {

// A line of text drawn by its form on the form's colour, sized to its text.
class TLabel : public TControl {
public:
  TFont Font;
  bool ParentFont = true;

  const std::u16string& Caption() const noexcept { return caption_; }
  void SetCaption(const std::u16string& caption);

  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value,
                   TDescriptionLoader& loader) override;
  void Loaded() override;
  void ScaleTo(int dpi) override;
  void Paint(HDC dc) override;

private:
  void AutoSize();
  std::u16string caption_;
};

// Controls that are windows of their own: they take the keyboard focus and draw themselves.
class TWinControl : public TControl {
public:
  ~TWinControl() override;
  TFont Font;
  bool ParentFont = true;
  int TabOrder = 0;
  TColor Color = clWindow;

  bool Windowed() const override { return true; }
  HWND Handle() const override { return handle_; }
  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value,
                   TDescriptionLoader& loader) override;
  void ScaleTo(int dpi) override;

protected:
  void CreateChild(HWND parent, const wchar_t* className, DWORD style, DWORD exStyle, const std::u16string& text);
  HWND handle_ = nullptr;
};

// A single-line edit box. Its key handler sees every key press while it has the focus.
class TEdit : public TWinControl {
public:
  TKeyEvent OnKeyDown;

  std::u16string Text() const;
  void SetText(const std::u16string& text);

  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value,
                   TDescriptionLoader& loader) override;
  void CreateHandle(HWND parent) override;

private:
  friend struct TWindowBinding;
  LRESULT SubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  std::u16string text_;
  // Last, so that it goes first: the box's messages never reach a TEdit whose members are gone.
  TSubclass subclass_;
};

class TButton : public TWinControl {
public:
  std::u16string Caption;
  bool SetProperty(const std::u16string& name, const rtl::TDescriptionValue& value,
                   TDescriptionLoader& loader) override;
  void CreateHandle(HWND parent) override;
};

// The shift state of the keyboard now.
TShiftState KeyboardShiftState();

}  // namespace vcl
