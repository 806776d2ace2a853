/*
 * Compiles the discrete-log table template here for three group-element types, each paired with
 * its own hash.
 */
#include "detail/discrete_log_table_impl.hpp"

namespace kavori {

template class DiscreteLogTable<Curvepoint, CurvepointHash>;
template class DiscreteLogTable<CurveBipoint, CurveBipointHash>;
template class DiscreteLogTable<TwistBipoint, TwistBipointHash>;

}  // namespace kavori
