# SPDX-License-Identifier: MIT
# The image of the README's Kubernetes example: the program on Debian 12, from the project's
# Debian packages. Make the packages first, then build with their folder as the context:
#   ./scripts/package.sh
#   podman build -f Containerfile -t newyear-card:1.0 build/package
FROM debian:12
COPY newyear-card_1.0_amd64.deb newyear-card-data_1.0_all.deb /tmp/debs/
RUN apt-get update \
 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends /tmp/debs/*.deb \
 && rm -rf /var/lib/apt/lists/* /tmp/debs
RUN newyear-card --version
