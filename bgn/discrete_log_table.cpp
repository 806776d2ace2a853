#include "bgn/detail/discrete_log_table_impl.hpp"

template class DiscreteLogTable<Curvepoint, CurvepointHash>;
template class DiscreteLogTable<CurveBipoint, CurveBipointHash>;
template class DiscreteLogTable<TwistBipoint, TwistBipointHash>;
