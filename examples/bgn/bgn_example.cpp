// BGN with Kavori: generate a key pair, encrypt 3 and 5, add and multiply
// the ciphertexts, decrypt the results, then save the key pair and load it
// into another object that decrypts the same ciphertexts.
#include <cstdlib>
#include <iostream>
#include <sstream>

#include <kavori/bgn/bgn.hpp>

using namespace kavori;

int main() {
  BGN bgn;  // a fresh key pair

  // Encryptions of 3 in G1 and of 5 in G1 and G2.
  CurveBipoint three, five;
  TwistBipoint five_g2;
  bgn.encrypt(three, Scalar(mpz_class(3)));
  bgn.encrypt(five, five_g2, Scalar(mpz_class(5)));

  // Any number of additions within one group; one multiplication, of a G1
  // ciphertext by a G2 ciphertext, whose result lies in GT.
  CurveBipoint sum = bgn.homomorphic_addition(three, five);
  Quadripoint product = bgn.homomorphic_multiplication(three, five_g2);

  const Scalar decrypted_sum = bgn.decrypt(sum);
  const Scalar decrypted_product = bgn.decrypt(product);
  std::cout << "3 + 5 = " << decrypted_sum << '\n' << "3 * 5 = " << decrypted_product << '\n';

  // The key pair's byte form, here kept in memory; written to a file, it
  // holds the private key and must be readable by its owner only.
  std::stringstream stored;
  stored << bgn;
  BGN loaded;
  if (!(stored >> loaded)) {
    std::cerr << "bgn_example: could not read the key pair back\n";
    return EXIT_FAILURE;
  }
  const Scalar loaded_sum = loaded.decrypt(sum);
  const Scalar loaded_product = loaded.decrypt(product);
  std::cout << "with the loaded key: " << loaded_sum << " and " << loaded_product << '\n';

  const bool right = decrypted_sum == Scalar(mpz_class(8)) && decrypted_product == Scalar(mpz_class(15)) &&
                     loaded_sum == decrypted_sum && loaded_product == decrypted_product;
  return right ? EXIT_SUCCESS : EXIT_FAILURE;
}
