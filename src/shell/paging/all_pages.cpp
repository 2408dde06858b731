// --all: walk the listing from page 1 along X-Next-Page, collecting one combined array.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/base/quote.h"
#include "platform/base/text.h"
#include "platform/http/body_limit.h"
#include "platform/json/json.h"
#include "shell/paging/paging.h"
#include "shell/runtime/render.h"

namespace tolvane::shell {

namespace {

// A value of nothing but white space comes back empty, which lets allPages treat a blank
// X-Next-Page like the end of the listing.
std::string_view trimmed(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n\v\f";
  const auto first = s.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kSpace) - first + 1);
}

// Decimal digits with an optional sign, nothing else, within 32 bits.
std::optional<int32_t> pageNumber(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  // Catches both empty text and a lone sign, which the digit loop would otherwise accept as 0.
  if (digits.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Stopping here keeps long digit runs from overflowing the 64-bit value. The bound is one past
    // INT32_MAX so that "-2147483648" gets through; "+2147483648" also passes here and is turned
    // down by the range check after the sign is applied.
    if (value > int64_t{INT32_MAX} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

Error truncatedListing(std::size_t fetched) {
  return Error::exit(1,
                     "the search index stopped collecting candidates before the other filters "
                     "ran, so this listing is incomplete however far it pages (" +
                         std::to_string(fetched) +
                         " records fetched). Narrow the search term rather than paging on.");
}

}  // namespace

CombinedList::CombinedList(std::uint64_t maxBytes) : maxBytes_(maxBytes), text_(maxBytes) {
  (void)text_.append("[");
}

// The room left is clamped at zero, since an unsigned subtraction would wrap. With a limit of 10
// and "[1" held, 8 bytes are left, so an element of up to 6 fits: 2 + comma + 6 + bracket = 10.
// The first element reserves the comma's byte too, although none is written for it.
Status CombinedList::append(std::string_view element) {
  // One byte for the separator, one kept for the closing bracket.
  if (element.size() + 2 > maxBytes_ - std::min(maxBytes_, text_.size())) {
    return Error::plain("the combined --all listing exceeds the limit of " +
                        std::to_string(maxBytes_) + " bytes (" +
                        std::string(http::kMaxBodyBytesVariable) + ")");
  }
  if (count_ > 0) {
    if (Status st = text_.append(","); !st) return st;
  }
  if (Status st = text_.append(element); !st) return st;
  ++count_;
  return Status::success();
}

Result<std::string> CombinedList::takeArray() {
  if (Status st = text_.append("]"); !st) return st.error();
  auto array = text_.take();
  (void)text_.append("[");
  // With the bracket reopened and the count at zero, the next append writes no leading comma.
  count_ = 0;
  return array;
}

Result<Drained> drain(http::Response response) {
  return Drained{response.status, std::move(response.headers), std::move(response.body)};
}

Status appendPage(CombinedList& list, std::string_view body) {
  auto elements = json::splitArray(body);
  if (!elements) {
    return elements.error().wrapped("--all expects a list, and this response is not one: ");
  }
  for (std::string_view element : elements.value()) {
    // Elements added before a failure stay in the list; allPages returns the error and lets the
    // list go.
    if (Status st = list.append(element); !st) return st;
  }
  return Status::success();
}

bool truncated(const Headers& headers) {
  return equalsIgnoringAsciiCase(trimmed(headers.get("X-Search-Truncated")), "true");
}

Result<CombinedList> allPages(const PageFetcher& fetch, const PageObserver& onPage,
                              std::uint64_t maxBytes) {
  CombinedList list(maxBytes);
  int32_t page = 1;
  for (;;) {
    if (onPage) onPage(page, list.size());
    auto response = fetch(page);
    if (!response) return response.error();
    auto drained = drain(std::move(response.value()));
    if (!drained) return drained.error();
    const Drained& d = drained.value();
    // Checked before the body is split, so a failed request is reported as an API failure and not
    // as a response that is not a list.
    if (d.status >= 400) return apiFailure(d.status, d.body);
    if (Status appended = appendPage(list, d.body); !appended) return appended.error();
    // Tested after the append, so the count in the message includes this page's records.
    if (truncated(d.headers)) return truncatedListing(list.size());
    const std::string next(trimmed(d.headers.get("X-Next-Page")));
    if (next.empty()) return list;
    const auto number = pageNumber(next);
    if (!number) {
      return Error::plain("X-Next-Page was " + quote(next) + ", which is not a page number");
    }
    page = *number;
  }
}

}  // namespace tolvane::shell
