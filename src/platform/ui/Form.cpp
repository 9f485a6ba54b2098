// The form base: two-phase creation, the events in the library's order,
// close and modal runs, owner and components, lookup requests.
#include "platform/ui/Form.h"

#include "platform/os/Exceptions.h"
#include "platform/ui/EventGuard.h"
#include "platform/ui/LookupRequest.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QHideEvent>
#include <QShowEvent>

namespace vantor {

namespace {

QString PlainClassName(const QMetaObject* meta) {
  if (!meta)
    return {};
  const QString name = QString::fromLatin1(meta->className());
  const qsizetype separator = name.lastIndexOf(QLatin1String("::"));
  return separator < 0 ? name : name.mid(separator + 2);
}

}  // namespace

TForm::TForm(QObject* owner, QWidget* parent) : QWidget(parent), owner_(owner) {
  for (TEventBase* e : std::initializer_list<TEventBase*>{&OnCreate, &OnShow, &OnHide, &OnCloseQuery, &OnClose,
                                                          &OnDestroy, &OnKeyDown, &OnKeyPress})
    events_.Add(e);
  if (owner) {
    // The owner's end frees the form, running its destroy handlers, unless
    // the form ended first (the connection dies with it).
    connect(owner, &QObject::destroyed, this, [this] { Free(); });
    if (auto* ownerForm = qobject_cast<TForm*>(owner))
      ownerForm->ownedForms_.append(this);
  }
  WatchParent();
  qApp->installEventFilter(this);
}

void TForm::WatchParent() {
  disconnect(parentWatch_);
  if (QWidget* parent = parentWidget())
    parentWatch_ = connect(parent, &QObject::destroyed, this, [this] { Free(); });
}

TForm::~TForm() {
  // Only reached first by a plain delete of a level that does not call
  // BeforeDestruction itself; the derived parts are gone by now.
  BeforeDestruction();
  if (qApp)
    qApp->removeEventFilter(this);
}

void TForm::AfterConstruction() { RunGuarded([this] { DoCreate(); }); }

void TForm::BeforeDestruction() {
  if (destroying_)
    return;
  destroying_ = true;
  RunGuarded([this] { DoDestroy(); });
}

void TForm::DoCreate() { OnCreate(this); }
void TForm::DoShow() { OnShow(this); }
void TForm::DoHide() { OnHide(this); }
void TForm::DoClose(TCloseAction& action) { OnClose(this, action); }
void TForm::DoDestroy() { OnDestroy(this); }
void TForm::KeyDown(TKeyCode& key, TShiftState shift) { OnKeyDown(this, key, shift); }
void TForm::KeyPress(QChar& key) { OnKeyPress(this, key); }
void TForm::LookupRequest(int, QWidget*) {}

// --- owner and components ---------------------------------------------------

void TForm::CollectComponents(const QObject* parent, QList<QObject*>& out) const {
  for (QObject* child : parent->children()) {
    auto* form = qobject_cast<TForm*>(child);
    if (form && form->Owner() != this)
      continue;  // another owner's form, with its own components
    const QString name = child->objectName();
    if (!name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
      out.append(child);
    if (!form)
      CollectComponents(child, out);
  }
}

QList<QObject*> TForm::Components() const {
  QList<QObject*> components;
  CollectComponents(this, components);
  for (const QPointer<TForm>& owned : ownedForms_)
    if (owned && !components.contains(owned.data()) && !owned->objectName().isEmpty())
      components.append(owned.data());
  return components;
}

QObject* TForm::FindComponent(const QString& name) const {
  if (name.isEmpty())
    return nullptr;
  for (QObject* component : Components())
    if (component->objectName().compare(name, Qt::CaseInsensitive) == 0)
      return component;
  return nullptr;
}

QWidget* TForm::ActiveControl() const {
  QWidget* focus = QApplication::focusWidget();
  return focus && focus != this && IsOwnControl(focus) ? focus : nullptr;
}

// The nearest form above the object is this one.
bool TForm::IsOwnControl(const QObject* object) const {
  for (const QObject* o = object; o; o = o->parent())
    if (auto* form = qobject_cast<const TForm*>(o))
      return form == this;
  return false;
}

// --- showing, closing, modal runs -------------------------------------------

void TForm::Show() {
  show();
  raise();
}

void TForm::Hide() { hide(); }

bool TForm::CloseQuery() {
  bool canClose = true;
  OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::Close() {
  if (destroying_)
    return;
  if (modal_) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery())
    return;
  TCloseAction action = caHide;
  DoClose(action);
  ApplyCloseAction(action);
}

void TForm::ApplyCloseAction(TCloseAction action) {
  switch (action) {
    case caHide: hide(); break;
    case caMinimize:
      if (isWindow())
        showMinimized();
      else
        hide();
      break;
    case caFree: Release(); break;
    default: break;  // caNone: the form stays as it is
  }
}

// What ending a modal run asks first: the close query, then OnClose; caNone
// keeps the run going, caFree frees the form once the run is over.
bool TForm::EndModalAllowed() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  if (action == caFree)
    freeAfterModal_ = true;
  return action != caNone;
}

void TForm::SetModalResult(TModalResult result) {
  if (!modal_ || result == mrNone) {
    ::vantor::SetModalResult(this, result);
    return;
  }
  bool allowed = false;
  const bool ran = RunGuarded([&] { allowed = EndModalAllowed(); });
  ::vantor::SetModalResult(this, ran && allowed ? result : mrNone);
}

TModalResult TForm::ShowModal() {
  if (isVisible() || !isEnabled() || modal_ || destroying_)
    throw EInvalidOperation(QStringLiteral("Cannot make a visible window modal"));
  modal_ = true;
  freeAfterModal_ = false;
  QPointer<TForm> self(this);
  TModalResult result = mrNone;
  try {
    result = ::vantor::ShowModal(this, ClassName());
  } catch (...) {
    if (self)
      modal_ = false;
    throw;
  }
  if (!self)
    return result;  // freed during its own run
  modal_ = false;
  if (freeAfterModal_)
    Release();
  return result;
}

void TForm::Release() {
  if (!destroying_)
    deleteLater();
}

void TForm::Free() {
  // A form already on its way out (a destroy handler freeing it again, say)
  // is deleted by whoever started that.
  if (destroying_)
    return;
  BeforeDestruction();
  delete this;
}

// --- class references ---------------------------------------------------------

QString TFormClass::ClassName() const { return PlainClassName(meta_); }

QString TForm::ClassName() const { return PlainClassName(metaObject()); }

bool TFormClass::InheritsFrom(const QMetaObject* base) const { return meta_ && base && meta_->inherits(base); }

TForm* TFormClass::Create(QObject* owner, QWidget* parent) const {
  if (!construct_)
    throw EInvalidOperation(QStringLiteral("No form class is assigned to the class reference"));
  TForm* form = construct_(owner, parent);
  form->AfterConstruction();
  return form;
}

// --- Qt's events --------------------------------------------------------------

bool TForm::event(QEvent* e) {
  if (e->type() == QEvent::DeferredDelete) {
    BeforeDestruction();
    return QWidget::event(e);  // deletes the form
  }
  if (e->type() == QEvent::ParentChange)
    WatchParent();
  if (TLookupRequestEvent::IsLookupRequest(e)) {
    auto* request = static_cast<TLookupRequestEvent*>(e);
    if (!request->ControlGone() && !destroying_)
      RunGuarded([&] { LookupRequest(request->Message(), request->Control()); });
    return true;
  }
  return QWidget::event(e);
}

void TForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (!e->spontaneous() && !destroying_)
    RunGuarded([this] { DoShow(); });
}

void TForm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  if (!e->spontaneous() && !destroying_)
    RunGuarded([this] { DoHide(); });
}

void TForm::closeEvent(QCloseEvent* e) {
  // What the close action says is done here; Qt must not hide the window
  // on its own.
  e->ignore();
  RunGuarded([this] { Close(); });
}

}  // namespace vantor
