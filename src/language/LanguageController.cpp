// The language controllers, the language folder and the message look-up.
#include "language/LanguageController.h"

#include "language/LangComponents.h"
#include "platform/os/SysUtils.h"

#include <algorithm>

namespace vantor {

// --- TLanguageController -------------------------------------------------------------------

TLanguageController::TLanguageController(QObject* owner) : QObject(owner) {}

TLanguageController::~TLanguageController() = default;

// While loading, the text is only stored. Otherwise non-empty text clears the file name and the
// controller closes, so the next activation parses the new text.
void TLanguageController::SetLangText(const QStringList& lines) {
  langText_ = lines;
  if (loading_)
    return;
  if (!lines.isEmpty())
    fileName_.clear();
  SetActive(false);
}

void TLanguageController::SetExcludeControls(const QStringList& names) {
  excludeControls_ = names;
  // A live reader gets the list at once; Open also passes the stored list to each new reader.
  if (reader_)
    reader_->SetExcludeControls(names);
}

bool TLanguageController::Active() const {
  // Being active means a document is loaded and has a root element; there is no separate flag.
  return document_ && !document_->DocumentElement().IsNull();
}

void TLanguageController::SetActive(bool active) {
  // While loading, only the last requested state is kept, and Loaded applies it.
  if (loading_) {
    wantedActive_ = active;
    return;
  }
  if (active == Active())
    return;
  if (active)
    Open();
  else
    Close();
}

void TLanguageController::Loaded() {
  loading_ = false;
  if (wantedActive_)
    SetActive(true);
}

TLangReader* TLanguageController::GetReader() {
  // Callers must activate the controller first; this throw replaces what would be a null reader.
  if (!Active() || !reader_)
    throw LanguageControllerError(QStringLiteral("No active LanguageController!"));
  return reader_.get();
}

void TLanguageController::Open() {
  DoBeforeOpen();
  // The old document and reader are dropped before loading, so if loading throws, the controller
  // stays inactive.
  document_.reset();
  reader_.reset();
  auto document = std::make_unique<TLangDocument>();
  // Text set through SetLangText takes precedence over the file name.
  if (!langText_.isEmpty()) {
    document->LoadXml(langText_.join(QLatin1Char('\n')));
  } else if (fileName_.isEmpty()) {
    throw LanguageControllerError(QStringLiteral("Cannot Find File %1!").arg(fileName_));
  } else {
    document->Load(fileName_);
  }
  // A non-zero parse error code throws with the document's reason, before document_ is assigned.
  if (document->ParseErrorCode() != 0)
    throw LanguageControllerError(document->Reason());
  document_ = std::move(document);
  reader_ = std::make_unique<TLangReader>(*document_);
  reader_->SetExcludeControls(excludeControls_);
  // The reader reports through the controller, so that overriding the
  // controller's handlers or changing its events takes effect at once.
  reader_->BeforeLoadComponent = [this](QObject* c, const TLangNode& n) { DoBeforeLoadComponent(c, n); };
  reader_->AfterLoadComponent = [this](QObject* c, const TLangNode& n) { DoAfterLoadComponent(c, n); };
  DoAfterOpen();
}

// The document is released between the two hooks, so AfterClose handlers already see Active() as
// false.
void TLanguageController::Close() {
  DoBeforeClose();
  document_.reset();
  reader_.reset();
  DoAfterClose();
}

void TLanguageController::DoAfterClose() {
  // Each Do method only forwards to its callback when one is set; an unset event is skipped.
  if (AfterClose)
    AfterClose(this);
}

void TLanguageController::DoAfterOpen() {
  if (AfterOpen)
    AfterOpen(this);
}

void TLanguageController::DoBeforeClose() {
  if (BeforeClose)
    BeforeClose(this);
}

void TLanguageController::DoBeforeOpen() {
  if (BeforeOpen)
    BeforeOpen(this);
}

void TLanguageController::DoAfterLoadComponent(QObject* component, const TLangNode& node) {
  if (AfterLoadComponent)
    AfterLoadComponent(component, node);
}

void TLanguageController::DoBeforeLoadComponent(QObject* component, const TLangNode& node) {
  if (BeforeLoadComponent)
    BeforeLoadComponent(component, node);
}

// --- TQxLangController ---------------------------------------------------------------------

TQxLangController::TQxLangController(QObject* owner) : TLanguageController(owner) {}

void TQxLangController::SetLangPackageName(const QString& name) {
  // A repeated name is a no-op and keeps an open document open.
  if (name == packageName_)
    return;
  packageName_ = name;
  const QString folder = GetLangFolder(designType_);
  hasFolder_ = !folder.isEmpty();
  // Example: folder ".../MultiLanguage/CHS/" and name "TForm1" give
  // ".../MultiLanguage/CHS/TForm1.Lng". Without a folder, only the name plus ".Lng" is used, and
  // hasFolder_ makes PackageFileExists report false.
  const QString fileName = folder + name + QStringLiteral(".Lng");
  if (fileName == FileName())
    return;
  SetFileName(fileName);
  // Clearing the text and deactivating makes the next SetActive(true) open the new file.
  SetLangText({});
  SetActive(false);
}

bool TQxLangController::PackageFileExists() const {
  return hasFolder_ && !packageName_.isEmpty() && FileExists(FileName());
}

// --- folders and messages ------------------------------------------------------------------

QString LanguageCodeOfCodePage(const QString& codePage) {
  // Only these three code pages have a language code; any other gives an empty code and therefore
  // no folder.
  if (codePage == QLatin1String("936"))
    return QStringLiteral("CHS");
  if (codePage == QLatin1String("950"))
    return QStringLiteral("CHT");
  if (codePage == QLatin1String("437"))
    return QStringLiteral("ENG");
  return QString();
}

QString GetLangFolder(TDesignType designType) {
  QString installPath;
  const QString codePage = ReadSideIni(designType == dtServer, &installPath)->UICodePage;
  const QString code = LanguageCodeOfCodePage(codePage);
  if (code.isEmpty() || installPath.isEmpty())
    return QString();
  // The folder must exist on disk; otherwise the empty result means no language folder is
  // available.
  const QString folder = IncludeTrailingPathDelimiter(installPath) + QStringLiteral("MultiLanguage/") + code + '/';
  return DirectoryExists(folder) ? folder : QString();
}

QString GetLangMessage(TDesignType designType, const QString& packageName, const QString& key,
                       const QString& defaultText) {
  // Every failure, including exceptions, falls back to defaultText. The file is loaded afresh on
  // each call, and nothing is cached.
  try {
    const QString folder = GetLangFolder(designType);
    if (folder.isEmpty() || packageName.isEmpty() || key.isEmpty())
      return defaultText;
    const QString fileName = folder + packageName + QStringLiteral(".Lng");
    if (!FileExists(fileName))
      return defaultText;
    TLangDocument document;
    if (!document.Load(fileName))
      return defaultText;
    const TLangNode message = document.SelectAttribute(key, QStringLiteral("Msg"));
    return message.IsNull() ? defaultText : message.NodeValue();
  } catch (...) {
    return defaultText;
  }
}

// --- translating by class --------------------------------------------------------------------

QStringList LangClassNames(const QObject* object, const QStringList& stopBefore) {
  QStringList chain;  // own class first
  // Class names are collected own class first, stopping at the first one listed in stopBefore,
  // then reversed so base classes come first. Example: the chain TMyForm, TBaseForm, TForm with
  // TForm as the stop gives TBaseForm, TMyForm.
  for (const QString& name : ComponentClassChain(object)) {
    if (stopBefore.contains(name))
      break;
    chain.append(name);
  }
  std::reverse(chain.begin(), chain.end());
  return chain;
}

int TranslateComponent(TQxLangController& controller, QObject* component, const QStringList& classNames) {
  int applied = 0;
  // Packages are applied in list order, so with base classes first, a derived class's package
  // writes its values last. Classes without a package file are skipped, and a parse error in one
  // throws out of the loop. The result counts the packages applied.
  for (const QString& name : classNames) {
    controller.SetLangPackageName(name);
    if (!controller.PackageFileExists())
      continue;
    controller.SetActive(true);
    controller.GetReader()->LoadComponent(component);
    ++applied;
  }
  return applied;
}

}  // namespace vantor
