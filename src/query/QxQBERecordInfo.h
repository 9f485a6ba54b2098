// The fields the query form offers in its condition grid: one TRecordInfo
// per field (caption, SQL expression, data type, edit mask, pick list) kept
// in a TRecordInfoList whose items read "FIELD=Caption".
#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace vantor {

class TRecordInfo {
public:
  QString Caption;
  QString EditMask;
  QStringList PickList;  // "display<TAB>stored" lines
  QString SqlExpr;
  quint8 DataType = 1;   // ftString
  bool IsCheckBox = false;
  // CREATE_DATE and MODI_DATE hold a 17-character stamp whose first eight
  // characters are the date the user compares with.
  bool DateStamp = false;

  // The stored part of the pick-list line whose display part is text; the
  // text itself when no line shows it.
  QString StoredOf(const QString& text) const;
};

class TRecordInfoList {
public:
  void Add(const QString& fieldName, std::unique_ptr<TRecordInfo> info);
  // The first info whose caption equals text ignoring case; null if none.
  TRecordInfo* FindByCaption(const QString& text) const;
  TRecordInfo* FindByName(const QString& fieldName) const;
  void ClearInfos();
  int Count() const { return int(items_.size()); }
  QString Strings(int i) const;  // "FIELD=Caption"
  TRecordInfo* Objects(int i) const { return items_[size_t(i)].Info.get(); }

private:
  struct TItem {
    QString Name;
    std::unique_ptr<TRecordInfo> Info;
  };
  std::vector<TItem> items_;
};

}  // namespace vantor
