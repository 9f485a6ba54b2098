// TIniFile: reads and writes one ini file the way programs expect of
// Windows ini files (see IniDocument.h for the text rules).
//
// Every read sees the file as it is on disk now: the parsed text is cached
// and parsed again only when the file's identity, size or modification time
// changed, so another process's edit is seen and a loop over many keys does
// not parse the file once per key.
//
// Every write goes to the disk at once, through a temporary file renamed over
// the old one, so a crash leaves either the old or the new file, never half
// of one. Many writes meant as one (a grid layout of a hundred fields) are
// made between BeginUpdate and EndUpdate: they change the text in memory,
// this object's reads see them, and EndUpdate writes the file once. A file that cannot be read reads as empty; writing to it is refused
// (it would replace text we could not see) with EInOutError, as is any write
// that fails. Names or values that could not be read back as written (a
// key with "=", a value with a line break) raise EConvertError.
#pragma once

#include "platform/os/IniDocument.h"

#include <QString>
#include <QStringList>
#include <sys/types.h>

namespace vantor {

class TIniFile {
public:
  explicit TIniFile(const QString& fileName);

  const QString& FileName() const { return fileName_; }

  QString ReadString(const QString& section, const QString& ident, const QString& defaultValue) const;
  // Decimal, "$hex" or "0xhex"; anything else (or out of range) gives the default.
  int ReadInteger(const QString& section, const QString& ident, int defaultValue) const;
  // An integer other than 0 is true; a value that is no integer gives the default.
  bool ReadBool(const QString& section, const QString& ident, bool defaultValue) const;
  // A number with "." as decimal point; anything else gives the default.
  double ReadFloat(const QString& section, const QString& ident, double defaultValue) const;

  void WriteString(const QString& section, const QString& ident, const QString& value);
  void WriteInteger(const QString& section, const QString& ident, int value);
  void WriteBool(const QString& section, const QString& ident, bool value);
  void WriteFloat(const QString& section, const QString& ident, double value);

  // Key names of the section, in file order.
  QStringList ReadSection(const QString& section) const;
  // The section as "KEY=VALUE" lines, in file order.
  QStringList ReadSectionValues(const QString& section) const;
  QStringList ReadSections() const;
  bool SectionExists(const QString& section) const;
  bool ValueExists(const QString& section, const QString& ident) const;

  void EraseSection(const QString& section);
  void DeleteKey(const QString& section, const QString& ident);

  // --- batches of writes ------------------------------------------------------
  // Starts a batch: the file is read now, and writes until the matching
  // EndUpdate change that text in memory only. Batches nest; the outermost
  // EndUpdate writes the file, once, and only when something changed. What
  // another process writes meanwhile is overwritten by that write.
  void BeginUpdate();
  // Ends a batch level; the outermost one writes (EInOutError when the write
  // fails: the changes are kept, so UpdateFile may try again).
  void EndUpdate();
  // Ends a batch level and drops every change not yet written; the file
  // stays as it was on disk.
  void CancelUpdate();
  bool Updating() const { return updateDepth_ > 0; }
  // Writes the changes not yet written now, inside a batch or after a
  // failed EndUpdate; nothing to do otherwise.
  void UpdateFile();

private:
  struct TStamp {
    bool Exists = false;
    dev_t Device = 0;
    ino_t Inode = 0;
    off_t Size = 0;
    qint64 ModifiedNs = 0;
    bool operator==(const TStamp&) const = default;
  };

  const TIniDocument& Document() const;
  TStamp StampNow() const;
  void Load(const TStamp& stamp) const;
  template <class Edit>
  void Change(const QString& what, Edit edit);
  void Save(const TIniDocument& doc, const QString& what);

  QString fileName_;
  mutable TIniDocument doc_;
  mutable TStamp stamp_;
  mutable bool loaded_ = false;
  mutable QString readError_;  // why an existing file could not be read
  int updateDepth_ = 0;
  bool dirty_ = false;  // doc_ holds changes the file does not have yet
};

// A batch of writes to one ini file for the length of a scope: Commit writes
// the file once; leaving the scope without Commit (an exception on the way)
// drops the batch's writes, so a half-written layout never reaches the disk.
class TIniUpdate {
public:
  explicit TIniUpdate(TIniFile& ini) : ini_(&ini) { ini.BeginUpdate(); }
  ~TIniUpdate() {
    if (ini_) ini_->CancelUpdate();
  }
  TIniUpdate(const TIniUpdate&) = delete;
  TIniUpdate& operator=(const TIniUpdate&) = delete;
  void Commit() {
    TIniFile* ini = ini_;
    ini_ = nullptr;
    ini->EndUpdate();
  }

private:
  TIniFile* ini_;
};

// Integer text as the component library reads it: optional sign, then
// decimal digits, "$hex" or "0xhex".
bool ParseIniInteger(const QString& text, int* value);

}  // namespace vantor
