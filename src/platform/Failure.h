#pragma once

#include <ostream>
#include <string>

namespace orvane {

// Why something didn't happen, in the words the user reads ("Couldn't delete cache: …"). A
// function that may fail and has nothing else to give returns std::optional<Failure>, absent when
// it worked; one that gives a value returns std::optional<T>, absent when there is none. The
// architecture page says which functions return what else (an errno, a removal's Outcome).
struct Failure {
  std::string why;
  bool operator==(const Failure&) const = default;
};

// GoogleTest prints a failure by its words, so an expectation that fails shows the sentence.
inline void PrintTo(const Failure& failure, std::ostream* out) { *out << "Failure{\"" << failure.why << "\"}"; }

}  // namespace orvane
