// Captioned entry controls: a data-aware edit, the same edit with a lookup
// button, a data-aware combo box and a plain combo box, each owning the
// label "EditLabel" that shows its Caption at LabelPosition, LabelSpacing
// pixels away, and that follows the control wherever it goes.
//
// TQxBtnDBEdit's button "F2Button" asks the form for the edit's lookup, as
// the F2 key does, unless OnDialog is assigned: then only OnDialog runs.
#pragma once

#include "controls/GSpdBtn.h"
#include "controls/LabelKeeper.h"
#include "platform/db/DBEvents.h"
#include "platform/ui/DataBinding.h"
#include "platform/ui/wwDBComboBox.h"

#include <QComboBox>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace vantor {

// The properties every captioned control publishes, forwarded to its keeper.
#define VANTOR_CAPTIONED_PROPERTIES                                                                       \
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)                                              \
  Q_PROPERTY(vantor::TLabelPositionEnum::TLabelPosition LabelPosition READ LabelPosition WRITE           \
                 SetLabelPosition)                                                                        \
  Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)                                   \
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)                                                       \
  Q_PROPERTY(QObject* EditLabel READ EditLabelObject)

#define VANTOR_CAPTIONED_MEMBERS                                                                          \
public:                                                                                                   \
  TBoundLabel* EditLabel() const { return keeper_.Label(); }                                              \
  QObject* EditLabelObject() const { return keeper_.Label(); }                                            \
  QString Caption() const { return keeper_.Caption(); }                                                   \
  void SetCaption(const QString& caption) { keeper_.SetCaption(caption); }                                \
  TLabelPosition LabelPosition() const { return keeper_.LabelPosition(); }                                \
  void SetLabelPosition(TLabelPosition position) { keeper_.SetLabelPosition(position); }                  \
  int LabelSpacing() const { return keeper_.LabelSpacing(); }                                             \
  void SetLabelSpacing(int spacing) { keeper_.SetLabelSpacing(spacing); }                                 \
  QString Hint() const { return toolTip(); }                                                              \
  void SetHint(const QString& hint) { setToolTip(hint); }                                                 \
                                                                                                          \
protected:                                                                                                \
  TLabelKeeper keeper_{this};

class TQxDBEdit : public TDBLineEdit {
  Q_OBJECT
  VANTOR_CAPTIONED_PROPERTIES
  Q_PROPERTY(vantor::TDataSource* DataSource READ DataSource WRITE SetDataSource)
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
  VANTOR_CAPTIONED_MEMBERS

public:
  explicit TQxDBEdit(QWidget* parent = nullptr);
  ~TQxDBEdit() override;

  vantor::TDataSource* DataSource() const { return source_.data(); }
  void SetDataSource(vantor::TDataSource* source);
  QString DataField() const { return dataField_; }
  void SetDataField(const QString& fieldName);
  // What a form designer does when DataField is chosen: the caption becomes
  // the field's display label. Nothing when the field does not exist. Not
  // done on its own, so a caption set in a layout or a language file stays.
  void CaptionFromField();

private:
  void Rebind();
  QPointer<vantor::TDataSource> source_;
  QString dataField_;
};

class TQxBtnDBEdit : public TQxDBEdit {
  Q_OBJECT
  Q_PROPERTY(int ButtonSpacing READ ButtonSpacing WRITE SetButtonSpacing)
  Q_PROPERTY(int GlyphIndex READ GlyphIndex WRITE SetGlyphIndex)
  Q_PROPERTY(QString ButtonHint READ ButtonHint WRITE SetButtonHint)
  Q_PROPERTY(QObject* F2Button READ F2ButtonObject)

public:
  explicit TQxBtnDBEdit(QWidget* parent = nullptr);

  // Null once someone else has freed it.
  TGSpeedButton* F2Button() const;
  QObject* F2ButtonObject() const { return F2Button(); }
  int ButtonSpacing() const { return keeper_.ButtonSpacing(); }
  void SetButtonSpacing(int spacing) { keeper_.SetButtonSpacing(spacing); }
  int GlyphIndex() const { return glyphIndex_; }
  void SetGlyphIndex(int index);
  QString ButtonHint() const;
  void SetButtonHint(const QString& hint);

  // Replaces the lookup request when assigned; the sender is the edit.
  TEvent<void(QObject* sender)> OnDialog{QStringLiteral("OnDialog")};

private:
  void ButtonClicked();
  int glyphIndex_ = 8;
};

class TQxDBComboBox : public TwwDBComboBox {
  Q_OBJECT
  VANTOR_CAPTIONED_PROPERTIES
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
  VANTOR_CAPTIONED_MEMBERS

public:
  explicit TQxDBComboBox(QWidget* parent = nullptr);
  ~TQxDBComboBox() override;
  // As TQxDBEdit::CaptionFromField; the caption changes only when it differs.
  void CaptionFromField();
};

class TQxComboBox : public QComboBox {
  Q_OBJECT
  VANTOR_CAPTIONED_PROPERTIES
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(int ItemIndex READ currentIndex WRITE setCurrentIndex)
  Q_PROPERTY(QString Text READ currentText WRITE SetText)
  VANTOR_CAPTIONED_MEMBERS

public:
  explicit TQxComboBox(QWidget* parent = nullptr);
  ~TQxComboBox() override;
  QStringList Items() const;
  void SetItems(const QStringList& items);
  void SetText(const QString& text);
};

}  // namespace vantor
