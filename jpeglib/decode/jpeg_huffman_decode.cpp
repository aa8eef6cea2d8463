// Baseline and progressive block decoding.
#include <array>
#include <cstdint>
#include <cstring>

#include "jpeglib/base/jpeg_tables.h"
#include "jpeglib/decode/jpeg_decode_kernels.h"

namespace {

// Outcome of reading one piece: carry on, end the block quietly, or fail.
enum class Step { Go, End, Fail };

Step classify(int value, JPEG_STATUS& status) {
  if (value == -kJpegBitsExhausted || value == kJpegBitsExhausted) {
    status = JPEG_SUCCESS;
    return Step::End;
  }
  if (value < 0) {
    status = value;
    return Step::Fail;
  }
  return Step::Go;
}

// A decoded symbol: any value from 0 up (0x64 too, whose value is the
// bit reader's "exhausted" status) is a symbol.
Step classifySymbol(int symbol, JPEG_STATUS& status) { return symbol >= 0 ? Step::Go : classify(symbol, status); }

// The stream's bit buffer in locals while a block is decoded, so it stays
// in registers: the reader's own calls (refills, long codes) see the stream
// as it stands, and the block's end stores it back.
class LocalBits {
 public:
  explicit LocalBits(JpegInputStream& in) : in_(in), bits_(in.bits), count_(in.bitCount) {}
  LocalBits(const LocalBits&) = delete;
  LocalBits& operator=(const LocalBits&) = delete;
  ~LocalBits() { storeBack(); }

  // fillBits on the held buffer.
  JPEG_STATUS fill(int n) {
    if (count_ >= n) return JPEG_SUCCESS;
    return throughStream([&] { return jpegRefillBits(in_, n); });
  }

  // The next n (1..32) bits, which are held.
  std::uint32_t take(int n) {
    const auto value = static_cast<std::uint32_t>(bits_ >> (64 - n));
    bits_ <<= n;
    count_ -= n;
    return value;
  }

  // decodeSymbol on the held buffer.
  int symbol(const JpegHuffmanDecodeTable& table) {
    if (count_ >= 16) {
      const auto peek = static_cast<std::uint8_t>(bits_ >> 56);
      if (const int length = table.lookLength[peek]; length != 0) {
        take(length);
        return table.lookSymbol[peek];
      }
    }
    return throughStream([&] { return jpegDecodeSymbolSlow(in_, table); });
  }

 private:
  void storeBack() {
    in_.bits = bits_;
    in_.bitCount = count_;
  }

  template <typename Call>
  int throughStream(Call call) {
    storeBack();
    const int result = call();
    bits_ = in_.bits;
    count_ = in_.bitCount;
    return result;
  }

  JpegInputStream& in_;
  std::uint64_t bits_;
  int count_;
};

// The helpers below are inlined so the held bits stay in registers.

// Receives `size` bits and extends them to a signed value (T.81 F.2.2.1).
[[gnu::always_inline]] inline Step receiveExtend(LocalBits& in, int size, int& value, JPEG_STATUS& status) {
  value = 0;
  if (size == 0) return Step::Go;
  const Step step = classify(in.fill(size), status);
  if (step != Step::Go) return step;
  value = jpegExtendReceived(static_cast<int>(in.take(size)), size);
  return Step::Go;
}

[[gnu::always_inline]] inline Step receiveBits(LocalBits& in, int size, int& value, JPEG_STATUS& status) {
  const Step step = classify(in.fill(size), status);
  if (step == Step::Go) value = static_cast<int>(in.take(size));
  return step;
}

[[gnu::always_inline]] inline Step decodeDc(LocalBits& in, const JpegHuffmanDecodeTable& dc, int& diff,
                                            JPEG_STATUS& status) {
  const int size = in.symbol(dc);
  const Step step = classifySymbol(size, status);
  if (step != Step::Go) return step;
  if (size > 16) {
    status = JPEG_DATA_ERROR;
    return Step::Fail;
  }
  return receiveExtend(in, size, diff, status);
}

// Bits first..last (0..63, first <= last) set.
std::uint64_t bandBits(int first, int last) {
  return (~std::uint64_t{0} << first) & (~std::uint64_t{0} >> (63 - last));
}
// Bits 0..n - 1 (n up to 64) set.
std::uint64_t bitsBelow(int n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// Per group of four natural indices 4g..4g + 3 and each pattern of them
// (bit i: index 4g + i), their zigzag positions as bits.
const std::array<std::array<std::uint64_t, 16>, 16> kZigzagBitsOfGroup = [] {
  std::array<std::array<std::uint64_t, 16>, 16> table{};
  for (int k = 0; k < 64; ++k) {
    const int natural = kZigzagToNatural[k];
    for (int pattern = 0; pattern < 16; ++pattern) {
      if ((pattern >> (natural % 4) & 1) != 0) table[natural / 4][pattern] |= std::uint64_t{1} << k;
    }
  }
  return table;
}();

// Bit k set where zigzag position k of the block holds a non-zero value.
std::uint64_t nonZeroInZigzag(const std::int16_t block[64]) {
  constexpr std::uint64_t kLow15 = 0x7FFF7FFF7FFF7FFFull, kTop = 0x8000800080008000ull;
  std::uint64_t zigzag = 0;
  for (int group = 0; group < 16; ++group) {
    std::uint64_t lanes;
    std::memcpy(&lanes, block + 4 * group, sizeof lanes);
    // Four coefficients a little-endian word: each 16-bit lane's top bit
    // set when the lane is not zero, then the four top bits gathered into
    // bits 48..51 (the products never meet).
    const std::uint64_t top = (((lanes & kLow15) + kLow15) | lanes) & kTop;
    zigzag |= kZigzagBitsOfGroup[group][((top >> 15) * 0x0001000200040008ull) >> 48];
  }
  return zigzag;
}

}  // namespace

JPEG_STATUS decodeBlockFrom(JpegInputStream& stream, const JpegHuffmanDecodeTable& dc, const JpegHuffmanDecodeTable& ac,
                            std::int16_t& predictor, std::int16_t block[64], int k, bool keepAc) {
  LocalBits in(stream);
  JPEG_STATUS status = JPEG_SUCCESS;
  if (k == 0) {
    int diff = 0;
    if (decodeDc(in, dc, diff, status) != Step::Go) return status;
    predictor = static_cast<std::int16_t>(predictor + diff);
    block[0] = predictor;
    k = 1;
  }
  for (; k < 64; ++k) {
    const int symbol = in.symbol(ac);
    if (classifySymbol(symbol, status) != Step::Go) return status;
    const int run = symbol >> 4, size = symbol & 15;
    if (size == 0) {
      if (run != 15) break;
      k += 15;
      continue;
    }
    k += run;  // at most 78: the zigzag table's padding keeps it in the block
    int value = 0;
    if (receiveExtend(in, size, value, status) != Step::Go) return status;
    if (keepAc) block[kZigzagToNatural[k]] = static_cast<std::int16_t>(value);
  }
  return JPEG_SUCCESS;
}

JPEG_STATUS decodeBlockHuffman(JpegInputStream& in, const JpegHuffmanDecodeTable& dc, const JpegHuffmanDecodeTable& ac,
                               std::int16_t& predictor, std::int16_t block[64]) {
  std::memset(block, 0, 64 * sizeof block[0]);
  return decodeBlockFrom(in, dc, ac, predictor, block, 0, true);
}

JPEG_STATUS decodeBlockDcOnly(JpegInputStream& in, const JpegHuffmanDecodeTable& dc, const JpegHuffmanDecodeTable& ac,
                              std::int16_t& predictor, std::int16_t block[64]) {
  std::memset(block, 0, 64 * sizeof block[0]);
  return decodeBlockFrom(in, dc, ac, predictor, block, 0, false);
}

JPEG_STATUS decodeDcFirst(JpegInputStream& stream, const JpegHuffmanDecodeTable& dc, std::int16_t block[64],
                          std::int16_t& predictor, int al) {
  LocalBits in(stream);
  JPEG_STATUS status = JPEG_SUCCESS;
  int diff = 0;
  if (decodeDc(in, dc, diff, status) != Step::Go) return status;
  predictor = static_cast<std::int16_t>(predictor + diff);
  block[0] = static_cast<std::int16_t>(predictor * (1 << al));
  return JPEG_SUCCESS;
}

JPEG_STATUS decodeDcRefine(JpegInputStream& stream, std::int16_t block[64], int al) {
  LocalBits in(stream);
  JPEG_STATUS status = JPEG_SUCCESS;
  int bit = 0;
  if (receiveBits(in, 1, bit, status) != Step::Go) return status;
  if (bit != 0) block[0] = static_cast<std::int16_t>(block[0] | (1 << al));
  return JPEG_SUCCESS;
}

JPEG_STATUS decodeAcFirst(JpegInputStream& stream, std::int16_t block[64], const JpegHuffmanDecodeTable& ac, int ss,
                          int se, int al, int& eobRun) {
  LocalBits in(stream);
  if (ss < 1 || se > 63 || ss > se) return JPEG_DATA_ERROR;
  if (eobRun > 0) {
    --eobRun;
    return JPEG_SUCCESS;
  }
  JPEG_STATUS status = JPEG_SUCCESS;
  for (int k = ss; k <= se; ++k) {
    const int symbol = in.symbol(ac);
    if (classifySymbol(symbol, status) != Step::Go) return status;
    const int run = symbol >> 4, size = symbol & 15;
    if (size == 0) {
      if (run == 15) {
        k += 15;
        continue;
      }
      // End of band: this block and 2^run - 1 + (run bits) more.
      int extra = 0;
      if (run > 0 && receiveBits(in, run, extra, status) != Step::Go) return status;
      eobRun = (1 << run) + extra - 1;
      break;
    }
    k += run;
    int value = 0;
    if (receiveExtend(in, size, value, status) != Step::Go) return status;
    if (k <= 63) block[kZigzagToNatural[k]] = static_cast<std::int16_t>(value * (1 << al));
  }
  return JPEG_SUCCESS;
}

JPEG_STATUS decodeAcRefine(JpegInputStream& stream, std::int16_t block[64], const JpegHuffmanDecodeTable& ac, int ss,
                           int se, int al, int& eobRun) {
  LocalBits in(stream);
  if (ss < 1 || se > 63 || ss > se) return JPEG_DATA_ERROR;
  const int plus = 1 << al, minus = -plus;
  JPEG_STATUS status = JPEG_SUCCESS;
  // The block's non-zero coefficients, bit k for zigzag position k: only
  // they take correction bits, so the walk visits them alone.
  std::uint64_t nonZero = nonZeroInZigzag(block);
  // Reads a correction bit for each non-zero coefficient among `passed`, in
  // zigzag order.
  auto correct = [&](std::uint64_t passed) {
    for (; passed != 0; passed &= passed - 1) {
      int bit = 0;
      const Step step = receiveBits(in, 1, bit, status);
      if (step != Step::Go) return step;
      std::int16_t& coefficient = block[kZigzagToNatural[__builtin_ctzll(passed)]];
      // Without a branch: the bits are noise to a predictor.
      const int moved = bit & static_cast<int>((coefficient & plus) == 0);
      coefficient = static_cast<std::int16_t>(coefficient + moved * (coefficient >= 0 ? plus : minus));
    }
    return Step::Go;
  };

  int k = ss;
  if (eobRun == 0) {
    for (; k <= se; ++k) {
      const int symbol = in.symbol(ac);
      if (classifySymbol(symbol, status) != Step::Go) return status;
      const int run = symbol >> 4;
      const int size = symbol & 15;
      int value = 0;
      if (size != 0) {
        int sign = 0;
        if (receiveBits(in, 1, sign, status) != Step::Go) return status;
        value = sign != 0 ? plus : minus;
      } else if (run != 15) {
        int extra = 0;
        if (run > 0 && receiveBits(in, run, extra, status) != Step::Go) return status;
        eobRun = (1 << run) + extra;
        break;
      }
      // Skip `run` zero coefficients, correcting the non-zero ones passed:
      // stop at the zero after them, or past the band.
      std::uint64_t zeros = ~nonZero & bandBits(k, se);
      // Most runs are 0 or 1: those steps without a branch.
      zeros &= run > 0 ? zeros - 1 : ~std::uint64_t{0};
      zeros &= run > 1 ? zeros - 1 : ~std::uint64_t{0};
      for (int skipped = 2; skipped < run; ++skipped) zeros &= zeros - 1;
      const int stop = zeros != 0 ? __builtin_ctzll(zeros) : se + 1;
      if (correct(nonZero & bandBits(k, se) & bitsBelow(stop)) != Step::Go) return status;
      k = stop;
      if (value != 0 && k <= 63) {
        block[kZigzagToNatural[k]] = static_cast<std::int16_t>(value);
        nonZero |= std::uint64_t{1} << k;
      }
    }
  }
  if (eobRun > 0) {
    if (k <= se && correct(nonZero & bandBits(k, se)) != Step::Go) return status;
    --eobRun;
  }
  return JPEG_SUCCESS;
}
