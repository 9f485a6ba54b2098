// Field definitions and their conversion to and from the packet metadata.
#include "platform/db/FieldDefs.h"

namespace vantor {

// The nested definitions are deep-copied, so two definitions never share one child list; a source
// without children gives a copy without children.
TFieldDef::TFieldDef() = default;
TFieldDef::~TFieldDef() = default;

TFieldDef::TFieldDef(const TFieldDef& o)
    : Name(o.Name), DataType(o.DataType), Size(o.Size), Precision(o.Precision),
      Required(o.Required), ReadOnly(o.ReadOnly), InKey(o.InKey), MasterFields(o.MasterFields),
      DetailFields(o.DetailFields), FieldNo(o.FieldNo), children_(o.children_ ? std::make_unique<TFieldDefs>(*o.children_) : nullptr) {}

TFieldDef& TFieldDef::operator=(const TFieldDef& o) {
  if (this != &o) {
    // The full copy, nested definitions included, is built before any member changes. Its child
    // list is then moved in, which frees the old one. Self-assignment is skipped so the children
    // are not copied onto themselves.
    TFieldDef copy(o);
    Name = copy.Name; DataType = copy.DataType; Size = copy.Size; Precision = copy.Precision;
    Required = copy.Required; ReadOnly = copy.ReadOnly; InKey = copy.InKey; FieldNo = copy.FieldNo;
    MasterFields = copy.MasterFields; DetailFields = copy.DetailFields;
    children_ = std::move(copy.children_);
  }
  return *this;
}

TFieldDefs& TFieldDef::ChildDefs() {
  // The non-const accessor creates an empty child list on first use. HasChildDefs still reports
  // false until something is added to it.
  if (!children_) children_ = std::make_unique<TFieldDefs>();
  return *children_;
}

const TFieldDefs& TFieldDef::ChildDefs() const {
  // The const accessor never allocates: a definition without children hands back one shared empty
  // list.
  static const TFieldDefs empty;
  return children_ ? *children_ : empty;
}

bool TFieldDef::HasChildDefs() const { return children_ && children_->Count() > 0; }

TFieldDef& TFieldDefs::Add(const QString& name, TFieldType type, int size, bool required) {
  TFieldDef d;
  d.Name = name;
  d.DataType = type;
  d.Size = size;
  d.Required = required;
  // FieldNo is the index the definition lands at. The third Add on a list gets 2, and nested lists
  // count from 0 again.
  d.FieldNo = Count();
  items_.push_back(std::move(d));
  // The returned reference points into the vector and is invalidated by a later Add that makes the
  // vector reallocate.
  return items_.back();
}

int TFieldDefs::IndexOf(const QString& name) const {
  // A linear scan where the first match wins, so of two names differing only in case the earlier
  // one is found.
  for (int i = 0; i < Count(); ++i)
    if (items_[size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

const TFieldDef* TFieldDefs::Find(const QString& name) const {
  const int i = IndexOf(name);
  return i < 0 ? nullptr : &items_[size_t(i)];
}

TFieldDefs TFieldDefs::FromPacket(const QList<TPacketFieldDef>& defs) {
  TFieldDefs out;
  for (const TPacketFieldDef& p : defs) {
    TFieldDef& d = out.Add(p.Name, p.DataType, p.Size, p.Required);
    d.Precision = p.Precision;
    d.ReadOnly = p.ReadOnly;
    d.InKey = p.InKey;
    d.MasterFields = p.MasterFields;
    d.DetailFields = p.DetailFields;
    // Nested packet definitions convert recursively. An empty Children list leaves the definition
    // without a child list.
    if (!p.Children.isEmpty()) d.ChildDefs() = FromPacket(p.Children);
  }
  return out;
}

QList<TPacketFieldDef> TFieldDefs::ToPacket() const {
  QList<TPacketFieldDef> out;
  for (const TFieldDef& d : items_) {
    TPacketFieldDef p;
    p.Name = d.Name;
    p.DataType = d.DataType;
    p.Size = d.Size;
    p.Precision = d.Precision;
    p.Required = d.Required;
    p.ReadOnly = d.ReadOnly;
    p.InKey = d.InKey;
    p.MasterFields = d.MasterFields;
    p.DetailFields = d.DetailFields;
    // An allocated but empty child list writes no Children, the same as having none.
    if (d.HasChildDefs()) p.Children = d.ChildDefs().ToPacket();
    out << p;
  }
  return out;
}

}  // namespace vantor
