// The result of a reader or writer of the game's files that holds nothing
// but the one-line reason it refused.
#pragma once
#include <string>
#include <utility>

template <typename Result>
Result Refused(std::string reason) {
  Result result;
  result.problem = std::move(reason);
  return result;
}
