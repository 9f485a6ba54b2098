// TForm: the base of every window of the program, with the life of a form of
// the component library that the window code is written against.
//
// Creation has two phases. The constructor builds the object; a class
// reference (TFormClass) then runs the creation handlers (OnCreate), when
// every level's constructor has finished, so the handlers and the virtual
// operations they call reach the most-derived level - which a C++
// constructor cannot do. Create forms through a class reference or
// CreateForm<T>(owner), never with a bare new.
//
// Events are named, replaceable handlers (TEvent): a hook reads the current
// handler, installs its own and calls the saved one. They fire in the
// library's order: OnCreate once after construction; OnShow when shown;
// OnCloseQuery then OnClose (with the close action) when closed; OnHide when
// hidden; OnDestroy once when the form is freed.
//
// OnDestroy runs while the whole object still lives. Every way a form ends
// but one - Free(), Release(), a close action of caFree, deleteLater(), the
// end of its owner or of its widget parent - runs it before any destructor
// (a parent announces its end before it deletes its children, and the form
// frees itself then). A plain delete cannot: there it runs from the
// destructor of the most-derived level that starts with BeforeDestruction(),
// and from ~TForm otherwise. So a level whose destroy handler uses its own
// members begins its destructor with BeforeDestruction(); the call runs the
// handlers only once, whichever level gets there first.
//
// Keys: with KeyPreview on, a key pressed in any control of the form reaches
// the form first, as a virtual-key code with a shift state (OnKeyDown), then,
// when it types a character, as that character (OnKeyPress). Both go by
// reference: a handler that sets the key to 0 stops it, so the control never
// sees it; a handler that changes the character makes the control receive
// the new one. F2 inside an item view reaches the form like any other key.
//
// Owner and parent are kept apart. The owner (any QObject, or none) decides
// the form's lifetime: when it ends, the form is freed. The widget parent
// decides where the form is shown.
#pragma once

#include "platform/db/DBEvents.h"
#include "platform/ui/DialogHost.h"
#include "platform/ui/KeyCodes.h"

#include <QChar>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <concepts>

namespace vantor {

// What OnClose decides: an integer so that hooks written against the
// library's by-reference action (int&) can take it as it is.
using TCloseAction = int;
enum : int { caNone = 0, caHide = 1, caFree = 2, caMinimize = 3 };

using TFormNotifyEvent = TEvent<void(QObject* sender)>;
using TFormCloseQueryEvent = TEvent<void(QObject* sender, bool& canClose)>;
using TFormCloseEvent = TEvent<void(QObject* sender, TCloseAction& action)>;
using TFormKeyEvent = TEvent<void(QObject* sender, TKeyCode& key, TShiftState shift)>;
using TFormKeyPressEvent = TEvent<void(QObject* sender, QChar& key)>;

class TFormClass;

class TForm : public QWidget {
  Q_OBJECT
  Q_PROPERTY(bool KeyPreview READ KeyPreview WRITE SetKeyPreview)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
  // Every level offers this constructor, which the class reference calls.
  explicit TForm(QObject* owner = nullptr, QWidget* parent = nullptr);
  ~TForm() override;

  TFormNotifyEvent OnCreate{QStringLiteral("OnCreate")};
  TFormNotifyEvent OnShow{QStringLiteral("OnShow")};
  TFormNotifyEvent OnHide{QStringLiteral("OnHide")};
  TFormCloseQueryEvent OnCloseQuery{QStringLiteral("OnCloseQuery")};
  TFormCloseEvent OnClose{QStringLiteral("OnClose")};
  TFormNotifyEvent OnDestroy{QStringLiteral("OnDestroy")};
  TFormKeyEvent OnKeyDown{QStringLiteral("OnKeyDown")};
  TFormKeyPressEvent OnKeyPress{QStringLiteral("OnKeyPress")};
  // The events above by name, without regard to case.
  const TEventTable& Events() const { return events_; }

  // The object whose end ends the form; null when none.
  QObject* Owner() const { return owner_.data(); }
  // The named objects the form owns: its named descendants (not those of a
  // form inside it that another owner holds) and the forms it owns wherever
  // they are parented. Objects Qt names for itself ("qt_...") are left out.
  QList<QObject*> Components() const;
  int ComponentCount() const { return int(Components().size()); }
  // The component of that name, compared without regard to case; null when
  // none (and for an empty name).
  QObject* FindComponent(const QString& name) const;

  // The class name without its namespace ("TfrmRtni01"), as stored files
  // and the dialog host's scripts name forms.
  QString ClassName() const;

  // Off unless a level turns it on, as in the library.
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool on) { keyPreview_ = on; }
  QString Caption() const { return windowTitle(); }
  void SetCaption(const QString& caption) { setWindowTitle(caption); }
  // The control of this form that has the focus, else null.
  QWidget* ActiveControl() const;

  void Show();
  void Hide();
  // Asks OnCloseQuery; when allowed, OnClose decides what happens (caHide
  // by default). A modal form is closed by ending its modal run with
  // mrCancel instead.
  void Close();
  // True when OnCloseQuery lets the form close.
  virtual bool CloseQuery();
  // Runs the form modally through the dialog host (the run's kind is
  // ClassName()) and returns its modal result. Raises EInvalidOperation when the form is visible or disabled.
  TModalResult ShowModal();
  bool Modal() const { return modal_; }
  TModalResult ModalResult() const { return ModalResultOf(this); }
  // During a modal run a non-zero result ends it, unless OnCloseQuery
  // refuses or OnClose answers caNone: then the result goes back to mrNone
  // and the run goes on.
  void SetModalResult(TModalResult result);

  // Frees the form once control is back in the event loop.
  void Release();
  // Frees the form now: OnDestroy, then the destructors. Nothing when the
  // form is already being destroyed.
  void Free();
  bool Destroying() const { return destroying_; }

protected:
  friend class TFormClass;
  // The second phase of creation: runs OnCreate. An exception of a creation
  // handler is shown to the user and the form lives on, as in the library.
  virtual void AfterConstruction();
  // Runs the destruction handlers once (see the head of this file).
  void BeforeDestruction();

  virtual void DoCreate();
  virtual void DoShow();
  virtual void DoHide();
  virtual void DoClose(TCloseAction& action);
  virtual void DoDestroy();
  virtual void KeyDown(TKeyCode& key, TShiftState shift);
  virtual void KeyPress(QChar& key);
  // A lookup request (WM_LOOKUP_F2 ... WM_LOOKUP_F11) for the control; the
  // control is null when the request named none. Empty here.
  virtual void LookupRequest(int message, QWidget* control);

  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;
  void showEvent(QShowEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  // Frees the form when its widget parent ends (re-done on reparenting).
  void WatchParent();
  void ApplyCloseAction(TCloseAction action);
  bool EndModalAllowed();
  // True when the key was stopped or delivered changed; false when it was
  // left to Qt untouched.
  bool PreviewKey(QObject* receiver, QKeyEvent* e);
  bool IsOwnControl(const QObject* object) const;
  void CollectComponents(const QObject* parent, QList<QObject*>& out) const;

  QPointer<QObject> owner_;
  QList<QPointer<TForm>> ownedForms_;
  QMetaObject::Connection parentWatch_;
  TEventTable events_;
  bool keyPreview_ = false;
  bool modal_ = false;
  bool freeAfterModal_ = false;
  bool destroying_ = false;
  bool resending_ = false;
};

// A class reference: which form class to make. Create constructs the most-
// derived class and then runs its creation handlers.
class TFormClass {
public:
  using TConstruct = TForm* (*)(QObject* owner, QWidget* parent);

  TFormClass() = default;
  template <class T>
    requires std::derived_from<T, TForm>
  static TFormClass Of() {
    return TFormClass(&T::staticMetaObject, [](QObject* owner, QWidget* parent) -> TForm* { return new T(owner, parent); });
  }

  bool Assigned() const { return construct_ != nullptr; }
  // The class's meta-object, null when unassigned.
  const QMetaObject* MetaObject() const { return meta_; }
  // Without the namespace, as TForm::ClassName.
  QString ClassName() const;
  bool InheritsFrom(const QMetaObject* base) const;
  // Raises EInvalidOperation when the reference is empty.
  TForm* Create(QObject* owner = nullptr, QWidget* parent = nullptr) const;

  bool operator==(const TFormClass& other) const { return meta_ == other.meta_; }

private:
  TFormClass(const QMetaObject* meta, TConstruct construct) : meta_(meta), construct_(construct) {}
  const QMetaObject* meta_ = nullptr;
  TConstruct construct_ = nullptr;
};

// A class reference limited to the descendants of Base (TfrmRadicalClass is
// TFormClassOf<TfrmRadical>).
template <class Base>
  requires std::derived_from<Base, TForm>
class TFormClassOf {
public:
  TFormClassOf() = default;
  template <class T>
    requires std::derived_from<T, Base>
  static TFormClassOf Of() {
    TFormClassOf c;
    c.class_ = TFormClass::Of<T>();
    return c;
  }
  bool Assigned() const { return class_.Assigned(); }
  const TFormClass& Untyped() const { return class_; }
  QString ClassName() const { return class_.ClassName(); }
  Base* Create(QObject* owner = nullptr, QWidget* parent = nullptr) const {
    return static_cast<Base*>(class_.Create(owner, parent));
  }

private:
  TFormClass class_;
};

// Makes a form of class T with both phases of creation.
template <class T>
  requires std::derived_from<T, TForm>
T* CreateForm(QObject* owner, QWidget* parent = nullptr) {
  return static_cast<T*>(TFormClass::Of<T>().Create(owner, parent));
}

}  // namespace vantor
