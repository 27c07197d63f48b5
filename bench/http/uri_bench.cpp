// URIs parsed, put together and resolved, beside liburiparser. The two do not do the same: a
// record here has its parts decoded, normalised and escaped again as texts of their own; the peer
// points into the text it was given.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "kiv_base/base.h"
#include "kiv_base/http.h"

#ifdef HAVE_URIPARSER
#include <uriparser/Uri.h>
#endif

namespace {

const char* const kUris[] = {
    "http://www.example.org/",
    "https://www.example.org/articles/2026/11/a-page-like-any-other.html?from=front&position=3",
    "http://user:secret@files.example.org:8080/pub/My%20Documents/report%20(final).pdf#page=12",
    "http://search.example.org/find?q=uri%20parsing%20in%20c&lang=en&safe=off&start=20&num=10",
    "http://192.168.0.17:8888/status",
};
const char* const kBase = "http://www.example.org/articles/2026/11/index.html";
const char* const kReference = "../10/an-older-page.html?from=index#comments";

template <typename Body>
void each_uri(benchmark::State& state, Body body) {
  std::size_t bytes = 0;
  for (const char* uri : kUris) bytes += std::strlen(uri);
  for (auto _ : state) {
    for (const char* uri : kUris) body(uri);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kUris)));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void parse(benchmark::State& state) {
  each_uri(state, [](const char* uri) { kiv_uri_free(kiv_uri_malloc(uri)); });
}
BENCHMARK(parse);

void print(benchmark::State& state) {
  kiv_uri* uri = kiv_uri_malloc(kUris[2]);
  for (auto _ : state) _zu_free(kiv_uri_GetURIString(uri));
  kiv_uri_free(uri);
}
BENCHMARK(print);

void resolve(benchmark::State& state) {
  for (auto _ : state) _zu_free(kiv_uri_BuildURI(kReference, kBase));
}
BENCHMARK(resolve);

#ifdef HAVE_URIPARSER
void parse_uriparser(benchmark::State& state) {
  each_uri(state, [&](const char* text) {
    UriUriA uri;
    if (uriParseSingleUriA(&uri, text, nullptr) != URI_SUCCESS) state.SkipWithError("no URI");
    uriFreeUriMembersA(&uri);
  });
}
BENCHMARK(parse_uriparser);

std::string text_of(const UriUriA& uri) {
  int length = 0;
  uriToStringCharsRequiredA(&uri, &length);
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  uriToStringA(text.data(), &uri, length + 1, nullptr);
  return text;
}

void print_uriparser(benchmark::State& state) {
  UriUriA uri;
  uriParseSingleUriA(&uri, kUris[2], nullptr);
  for (auto _ : state) benchmark::DoNotOptimize(text_of(uri));
  uriFreeUriMembersA(&uri);
}
BENCHMARK(print_uriparser);

void resolve_uriparser(benchmark::State& state) {
  for (auto _ : state) {
    UriUriA reference, base, whole;
    uriParseSingleUriA(&reference, kReference, nullptr);
    uriParseSingleUriA(&base, kBase, nullptr);
    uriAddBaseUriA(&whole, &reference, &base);
    benchmark::DoNotOptimize(text_of(whole));
    for (UriUriA* uri : {&whole, &base, &reference}) uriFreeUriMembersA(uri);
  }
}
BENCHMARK(resolve_uriparser);
#endif

}  // namespace
