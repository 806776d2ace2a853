// OwnedStore: a store held by value, as a server holds its vote matrix and a
// client its vote row: a copy holds a copy of the cells (Store::clone), an
// assignment copies the cells into the store already held (Store::assign),
// so each keeps the kind of store it was built with.
#pragma once

#include "kavori/kit/cxx20.hpp"

#include <memory>
#include <utility>

namespace kavori {

template <class Store>
class OwnedStore {
 public:
  explicit OwnedStore(std::unique_ptr<Store> store) : store(std::move(store)) {}
  OwnedStore(const OwnedStore& b) : store(b.store->clone()) {}
  OwnedStore(OwnedStore&&) noexcept = default;
  OwnedStore& operator=(const OwnedStore& b) {
    if (this != &b) store->assign(*b.store);
    return *this;
  }
  OwnedStore& operator=(OwnedStore&&) noexcept = default;

  Store& operator*() const { return *store; }
  Store* operator->() const { return store.get(); }

 private:
  std::unique_ptr<Store> store;
};

}  // namespace kavori
