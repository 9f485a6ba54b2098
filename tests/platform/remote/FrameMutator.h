// Hostile frame bodies, for the fuzz tests of the message reader and for the
// frame fuzzer of bench/. Two kinds: CBOR made up at random, and valid
// request and reply bodies spoiled the ways a broken or malicious peer
// spoils them: flipped bits, cut short, a length or count rewritten (to
// 2^63-1, 2^32, one more, indefinite), an item of one message spliced into
// another, and pieces that are hard on a reader (deep nesting, long chains of
// tags, indefinite strings with bad chunks, invalid UTF-8). A mutator is
// seeded, so a run is repeated by its seed.
#pragma once

#include <QByteArray>
#include <QList>
#include <random>

#include "platform/remote/RemoteMessage.h"

namespace vantor::test {

// Length header in front of arbitrary bytes.
QByteArray Framed(const QByteArray& body);
// The tree form's verdict on a body: the frame reader's (in TContent::Map
// mode) and then the message decoder's, for a request or a reply.
TBodyFault TreeVerdict(const QByteArray& body, bool reply);

class TFrameMutator {
public:
  explicit TFrameMutator(quint64 seed);

  // The next body: one time in eight made up, otherwise a sample spoiled one
  // to three times.
  QByteArray Next();
  // What Next starts from: valid bodies of requests and replies.
  const QList<QByteArray>& Samples() const { return samples_; }

  QByteArray MadeUp();
  QByteArray Spoiled(QByteArray body);

private:
  struct THead {
    qsizetype Offset, Size;  // of the initial byte and its argument
    int Major;
  };
  // The heads of the items of a body, as far as it can be read.
  static QList<THead> Heads(const QByteArray& body);
  static qsizetype ItemSize(const QByteArray& body, qsizetype offset);

  void FlipBits(QByteArray& body);
  void CutShort(QByteArray& body);
  void RewriteLength(QByteArray& body);
  void Splice(QByteArray& body);
  void InsertHard(QByteArray& body);
  void WriteItem(QByteArray& out, int depth);
  void WriteString(QByteArray& out, int major, bool lie);
  QByteArray Head(int major, quint64 argument);

  quint64 Below(quint64 n) { return n == 0 ? 0 : rng_() % n; }
  template <class T>
  const T& Pick(const QList<T>& list) { return list[qsizetype(Below(quint64(list.size())))]; }

  std::mt19937_64 rng_;
  QList<QByteArray> samples_;
};

}  // namespace vantor::test
