// TQxBtnDBCombo: an edit bound to a field, with a caption label and a
// button that opens the list of a lookup. Pressing the button (or Alt+Down
// in the edit):
//   1. raises OnGetBaseClassParam with a fresh TInteraParam, which the owner
//      fills with the lookup request and the interface settings; without a
//      request nothing opens;
//   2. reads the lookup from ProviderName of the lookup-data object: the
//      connection's server (RemoteServer, a socket connection or one holding
//      an in-process object) or an object handed over through SetAppServer;
//   3. when the list was cut (TopRows, else the server's own row limit)
//      shows TopRowsWarning, then the list;
//   4. raises OnSetReturn with the chosen rows; a cancelled list raises
//      nothing.
// The combo writes nothing into its field itself: the owner's lookup code
// fills the record from the returned rows.
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include "cvpkg/InteraParam.h"
#include "platform/ui/DataBinding.h"

class QToolButton;

namespace vantor {

class TQxBtnDBCombo : public QWidget {
  Q_OBJECT
  Q_PROPERTY(vantor::TDataSource* DataSource READ DataSource WRITE SetDataSource)
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
  Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
  Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
  Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
  Q_PROPERTY(QString ButtonHint READ ButtonHint WRITE SetButtonHint)
  Q_PROPERTY(int GlyphIndex READ GlyphIndex WRITE SetGlyphIndex)
  Q_PROPERTY(QObject* RemoteServer READ RemoteServer WRITE SetRemoteServer)
  Q_PROPERTY(QString ProviderName READ ProviderName WRITE SetProviderName)
  Q_PROPERTY(int TopRows READ TopRows WRITE SetTopRows)
  Q_PROPERTY(QString TopRowsWarning READ TopRowsWarning WRITE SetTopRowsWarning)
  Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
  Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
  explicit TQxBtnDBCombo(QWidget* parent = nullptr);
  ~TQxBtnDBCombo() override;

  TGetBaseClassParamEvent OnGetBaseClassParam;
  TSetReturnEvent OnSetReturn;

  vantor::TDataSource* DataSource() const { return source_; }
  void SetDataSource(vantor::TDataSource* source);
  QString DataField() const { return dataField_; }
  void SetDataField(const QString& field);

  QString Caption() const;
  void SetCaption(const QString& caption);
  int LabelSpacing() const { return labelSpacing_; }
  void SetLabelSpacing(int spacing);  // negative values are ignored
  QLabel* EditLabel() const { return label_; }

  QString Hint() const { return toolTip(); }
  void SetHint(const QString& hint);
  QString ButtonHint() const;
  void SetButtonHint(const QString& hint);

  // The button's picture from the suite's glyph library (8 by default); a
  // number without a picture leaves the button showing the number.
  int GlyphIndex() const { return glyphIndex_; }
  void SetGlyphIndex(int index);
  // The button's glyph as a strip of square images: the first is shown
  // while the button is enabled, the second (when there is one) while it
  // is disabled.
  QPixmap Glyph() const { return glyph_; }
  void SetGlyph(const QPixmap& glyph);
  int NumGlyphs() const;
  QToolButton* Button() const { return button_; }
  TDBLineEdit* Edit() const { return edit_; }

  QObject* RemoteServer() const { return remoteServer_; }
  void SetRemoteServer(QObject* connection) { remoteServer_ = connection; }
  // An in-process lookup-data object used instead of the connection's.
  void SetAppServer(const QVariant& server) { appServer_ = server; }
  QString ProviderName() const { return providerName_; }
  void SetProviderName(const QString& name) { providerName_ = name; }
  // The most rows the list reads; 0: as many as the server gives.
  int TopRows() const { return topRows_; }
  void SetTopRows(int rows) { topRows_ = qMax(0, rows); }
  QString TopRowsWarning() const { return topRowsWarning_; }
  void SetTopRowsWarning(const QString& text) { topRowsWarning_ = text; }

  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool readOnly);
  QString Text() const;
  void SetText(const QString& text);

  // The button's work (see above); true when rows were returned. Failures
  // raise; the button's click runs this under the event guard.
  bool OpenLookup();

protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void Rebind();
  QVariant LookupServer() const;
  void PlaceLabel();
  void ShowGlyph();

  TDBLineEdit* edit_;
  QToolButton* button_;
  QPointer<QLabel> label_;
  int labelSpacing_ = 4;
  QPointer<vantor::TDataSource> source_;
  QString dataField_;
  int glyphIndex_ = 0;
  QPixmap glyph_;
  QPointer<QObject> remoteServer_;
  QVariant appServer_;
  QString providerName_;
  int topRows_ = 0;
  QString topRowsWarning_;
  bool readOnly_ = false;
};

}  // namespace vantor
