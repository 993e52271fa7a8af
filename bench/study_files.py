"""What the bench studies share: writing a study's files, the porosity maps of an open study, and
running the converter and the solver on a folder."""
import os
import subprocess
import time

# Porosity 1 everywhere: SP, DIP and DDP run a study written for SWES as open ground.
OPEN_POROSITY_MAPS = {
    "SP_cell_porosity_map.txt": "Unif 1\n\nPhiW\n1\n",
    "Boussinesq_map.txt": "Unif 1\n\nbeta\n1\n",
    "DIP_cell_porosity_map.txt": "Unif 1\n\nPhiW\n1\n",
    "DIP_edge_bnd_porosity_map.txt": "Unif 1\n\nPhiG\n1\n",
    "DIP_edge_int_porosity_map.txt": "Unif 1\n\nPhiG\n1\n",
    "DDP_cell_porosity_map.txt": "Unif 1\n\nType Parameters\n1 2 0 1\n",
    "DDP_edge_bnd_porosity_map.txt": "Unif 1\n\nType Parameters\n1 2 0 1\n",
    "DDP_edge_int_porosity_map.txt": "Unif 1\n\nType Parameters\n1 2 0 1\n",
}


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def write_open_porosity_maps(inp, skip=()):
    """The maps of OPEN_POROSITY_MAPS into the input folder `inp`, but those named in `skip`."""
    for name, text in OPEN_POROSITY_MAPS.items():
        if name not in skip:
            write(os.path.join(inp, name), text)


def convert_and_run(bin_dir, folder):
    """murvConverter (which must succeed), then murvSolver on the folder: (solver's exit code, its
    console output, its wall-clock seconds)."""
    subprocess.run([os.path.join(bin_dir, "murvConverter"), folder], check=True, capture_output=True)
    start = time.time()
    r = subprocess.run([os.path.join(bin_dir, "murvSolver"), folder], capture_output=True, text=True)
    return r.returncode, r.stdout + r.stderr, time.time() - start
