#pragma once
// Controls: positioned rectangles inside a form. Left and Top are relative to the parent's client
// area. Controls are anchored to the left and top: nothing ever moves or resizes them.

#include <memory>
#include <string>
#include <vector>

#include "platform/classes.hpp"
#include "platform/graphics.hpp"

class TWinControl;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner) : TComponent(owner) {}
  std::string_view ClassName() const override { return "TControl"; }
  std::span<const TPublishedProperty> PublishedProperties() const override;

  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  std::string Caption;

  TWinControl* Parent() const { return parent_; }
  // Makes this control a child of `parent`, after the children it already has.
  void SetParent(TWinControl* parent);

 private:
  TWinControl* parent_ = nullptr;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* owner) : TControl(owner) {}
  std::string_view ClassName() const override { return "TWinControl"; }
  std::span<const TPublishedProperty> PublishedProperties() const override;

  // The place in the order of keyboard focus among its siblings; negative for none.
  int TabOrder = -1;
  // Child controls in the order they were added.
  const std::vector<TControl*>& Controls() const { return controls_; }

 private:
  friend class TControl;
  std::vector<TControl*> controls_;
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* owner) : TWinControl(owner) {}
  std::string_view ClassName() const override { return "TButton"; }
  std::span<const TPublishedProperty> PublishedProperties() const override;

  TNotifyEvent OnClick;
  // What a press does: calls OnClick with this button as the sender.
  void Click();
};

// The windowed children of `parent` in the order the keyboard focus visits them: by TabOrder,
// those without one after the rest, equal orders in the order of the children.
std::vector<TWinControl*> ControlsInTabOrder(const TWinControl& parent);

class TGraphicControl : public TControl {
 public:
  explicit TGraphicControl(TComponent* owner) : TControl(owner), Canvas(*this) {}
  std::string_view ClassName() const override { return "TGraphicControl"; }

  TControlCanvas Canvas;
};

// A drawing area with no picture of its own: what is drawn on its canvas lives only on the
// screen, and a repaint of the form shows the form's background there again.
class TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent* owner) : TGraphicControl(owner) {}
  std::string_view ClassName() const override { return "TPaintBox"; }
};
