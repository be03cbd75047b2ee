// Making the barcode of the user's own public key: the largest symbol the program shows is
// the one with the longest mail address and display name the key store accepts (128 bytes
// each). Target: well under a millisecond per symbol, including the choice among all eight
// masks, so that the barcode window opens without a noticeable pause.

#include <benchmark/benchmark.h>

#include <string>

#include "qr/QrBarcode.h"
#include "qr/QrCode.h"
#include "qr/QrImage.h"

namespace {

// Base64 with a line break after every 76 output characters, as the service page URL carries
// the display name.
std::string Base64Lines(const std::string& in) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t column = 0;
  for (size_t i = 0; i < in.size(); i += 3) {
    const auto b0 = static_cast<unsigned char>(in[i]);
    const auto b1 = i + 1 < in.size() ? static_cast<unsigned char>(in[i + 1]) : 0u;
    const auto b2 = i + 2 < in.size() ? static_cast<unsigned char>(in[i + 2]) : 0u;
    const char quad[4] = {table[b0 >> 2], table[((b0 & 3) << 4) | (b1 >> 4)],
                          i + 1 < in.size() ? table[((b1 & 15) << 2) | (b2 >> 6)] : '=',
                          i + 2 < in.size() ? table[b2 & 63] : '='};
    for (char c : quad) {
      out += c;
      if (++column == 76) {
        out += "\r\n";
        column = 0;
      }
    }
  }
  return out;
}

// Every byte that is no letter or digit becomes %XX.
std::string UrlEncoded(const std::string& in) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : in) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string LongestPageUrl() {
  std::string key;
  for (int i = 0; i < 256; ++i) key += "0123456789abcdef"[(i * 13 + 5) % 16];
  // 128-character address with the separators an address may hold.
  std::string mail = "taro.yamada-sales_department.tokyo-head-office";
  while (mail.size() < 100) mail += ".x-y_z";
  mail += "@mail.example-corporation.co.jp";
  mail.resize(128);
  // 128 bytes of a Japanese display name in code page 932 (64 double-byte characters).
  std::string name;
  for (int i = 0; i < 64; ++i) {
    name += static_cast<char>(0x8E);
    name += static_cast<char>(0x52 + i % 40);
  }
  return "https://ferrolink-service.example.co.jp/d/?pk=" + key + "&ma=" + UrlEncoded(mail) +
         "&nm=" + Base64Lines(name) + "&gt=1735689600&op=1&pt=0";
}

void BM_OwnKeyBarcode(benchmark::State& state) {
  const std::string url = LongestPageUrl();
  int version = 0;
  for (auto _ : state) {
    auto code = sorvane::MakeOwnKeyBarcode(url);
    benchmark::DoNotOptimize(code);
    version = code ? code->Version() : 0;
  }
  state.counters["version"] = version;
  state.counters["content_bytes"] = static_cast<double>(sorvane::OwnKeyBarcodeContent(url).size());
}
BENCHMARK(BM_OwnKeyBarcode)->Unit(benchmark::kMicrosecond);

void BM_OwnKeyBarcodeToBitmapFile(benchmark::State& state) {
  const std::string url = LongestPageUrl();
  for (auto _ : state) {
    auto code = sorvane::MakeOwnKeyBarcode(url);
    sorvane::CQrImage image(*code);
    auto file = image.BitmapFile();
    benchmark::DoNotOptimize(file);
  }
}
BENCHMARK(BM_OwnKeyBarcodeToBitmapFile)->Unit(benchmark::kMicrosecond);

// The largest symbol there is (version 40), for scale.
void BM_Version40(benchmark::State& state) {
  std::string content;
  for (int i = 0; i < 2331; ++i) content += static_cast<char>('a' + i % 26);
  for (auto _ : state) {
    auto code = sorvane::CQrCode::Encode(content);
    benchmark::DoNotOptimize(code);
  }
}
BENCHMARK(BM_Version40)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
