/*
 * Keeps the field infos for the query form. TRecordInfoList holds name and owned TRecordInfo pairs
 * in the order they were added and searches them one by one, by caption or by name. TRecordInfo
 * maps a pick-list display text to its stored value.
 */
#include "query/QxQBERecordInfo.h"

namespace vantor {

// Each line is split at its first TAB: for PickList {"Open\t1"}, "Open" gives "1". A line without
// a TAB never matches, and the first matching line wins.
QString TRecordInfo::StoredOf(const QString& text) const {
  for (const QString& line : PickList) {
    const int tab = line.indexOf(QLatin1Char('\t'));
    if (tab >= 0 && line.left(tab) == text) return line.mid(tab + 1);
  }
  return text;
}

void TRecordInfoList::Add(const QString& fieldName, std::unique_ptr<TRecordInfo> info) {
  items_.push_back({fieldName, std::move(info)});
}

TRecordInfo* TRecordInfoList::FindByCaption(const QString& text) const {
  for (const TItem& item : items_)
    if (item.Info && item.Info->Caption.compare(text, Qt::CaseInsensitive) == 0) return item.Info.get();
  return nullptr;
}

TRecordInfo* TRecordInfoList::FindByName(const QString& fieldName) const {
  for (const TItem& item : items_)
    if (item.Name.compare(fieldName, Qt::CaseInsensitive) == 0) return item.Info.get();
  return nullptr;
}

void TRecordInfoList::ClearInfos() { items_.clear(); }

QString TRecordInfoList::Strings(int i) const {
  const TItem& item = items_[size_t(i)];
  return item.Name + QLatin1Char('=') + (item.Info ? item.Info->Caption : QString());
}

}  // namespace vantor
