# SPDX-License-Identifier: MIT
# The image of the README's Kubernetes example: the program on Debian 12, from the project's
# Debian package. Make the package first, then build with the package's folder as the context:
#   ./scripts/package.sh
#   podman build -f Containerfile -t newyear-card:1.0 build/release
FROM debian:12
COPY newyear-card_1.0_amd64.deb /tmp/
RUN apt-get update \
 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
        /tmp/newyear-card_1.0_amd64.deb \
 && rm -rf /var/lib/apt/lists/* /tmp/newyear-card_1.0_amd64.deb
RUN newyear-card --version
