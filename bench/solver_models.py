"""The flow models murvSolver offers, read from the models section of its help (which the model
registry writes), so that the benches name no model themselves: the Python twin of
scripts/solver_models.sh."""
import os
import subprocess


def solver_models(bin_dir, want=None):
    """Model names in the order of the help; with a scheme (godunov, muscl_evr) only the models
    that compute it, with "porosity_maps" only those murvPorosityMapper writes maps for."""
    text = subprocess.run([os.path.join(bin_dir, "murvSolver"), "-h"], check=True, capture_output=True,
                          text=True).stdout
    names, on = [], False
    for line in text.splitlines():
        if line.startswith("MODELS "):
            on = True
        elif on and line.startswith("  ") and not line.startswith("   "):
            parts = line.split("; ")
            schemes = [p.split()[1:] for p in parts[1:] if p.startswith("num_scheme ")]
            keep = (want is None or (want == "porosity_maps" and "porosity maps of murvPorosityMapper" in parts)
                    or (schemes and want in schemes[0]))
            if keep:
                names.append(line.split()[0])
    return names
