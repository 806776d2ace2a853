// A distributed store's test of another store: whether it is a Store spread
// over the same Engine, whose cells can then be moved rank by rank instead of
// through rank 0.
#pragma once

#include "kavori/mpi/engine.hpp"

namespace kavori {

// other as a Store on engine, or null.
template <class Store, class Base>
const Store* on_engine(const Base& other, const Engine& engine) {
  const auto* spread = dynamic_cast<const Store*>(&other);
  return spread != nullptr && &spread->engine == &engine ? spread : nullptr;
}

}  // namespace kavori
