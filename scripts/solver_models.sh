# The flow models murvSolver offers, read from the models section of its help (which the model
# registry writes), so that scripts and benches name no model themselves. Source this file, then:
#   solver_models BIN_DIR [SCHEME | porosity_maps]
# prints one model name a line, in the order of the help; with a scheme (godunov, muscl_evr) only
# the models that compute it, with porosity_maps only those murvPorosityMapper writes maps for.
solver_models() {
  "$1/murvSolver" -h | awk -v want="${2:-}" '
    /^MODELS / { on = 1; next }
    on && /^  [^ ]/ {
      keep = want == ""
      n = split($0, part, "; ")
      for (i = 2; i <= n; i++) {
        if (want == "porosity_maps" && part[i] == "porosity maps of murvPorosityMapper") keep = 1
        if (part[i] ~ /^num_scheme / && index(" " part[i] " ", " " want " ") > 0) keep = 1
      }
      if (keep) print $1
    }'
}
