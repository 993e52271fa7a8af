#ifndef MV_PARAB_H
#define MV_PARAB_H

// Place of the helpers of the parabolic step; the models need none yet.
class mvParab {
 public:
  mvParab() = default;
  ~mvParab() = default;
};

#endif
