#' Boundary surface of a 3-D alpha shape
#'
#' Computes the alpha shape of a 3-D point cloud for one value of alpha and
#' returns its boundary as outward-oriented triangles. Every corner of every
#' triangle carries the label of the input point it came from, by default
#' that point's row number. `points` may also be the path of a point file,
#' and the result may go to a PLY file (see "Files in, files out").
#'
#' @section Choosing alpha:
#' `alpha` is a *squared* radius: a tetrahedron, triangle or edge belongs to
#' the shape when it has an empty circumscribing ball of radius at most
#' `sqrt(alpha)`. Small values leave holes or nothing at all; very large
#' values give the convex hull. For a scan of a surface (points on the
#' surface only), a radius of about 2-3 times the typical nearest-neighbour
#' spacing of the points covers the surface without bridging real gaps, in
#' one piece from about 3 spacings, but as a thin shell that is not closed
#' (non-manifold edges, next to no volume); pass it as `radius =` and the
#' square is taken for you. [point_spacing()] measures that spacing, and
#' [critical_alpha()] finds the smallest alpha at which every point is
#' covered, the solid is one piece, or the surface closes around the solid
#' without cavities (`radius = "auto"`). That last one is the radius for
#' objects sampled through their volume (crowns, cells); on a scan of a
#' surface it is a shrink-wrap, which must bridge the object's thickest
#' part and fills everything concave on the way: the Stanford bunny's scan
#' closes only at 23.6 median spacings, with its ears webbed together. The
#' warning of a shape without triangles gives the cloud's median spacing and
#' the `"all_points"` radius.
#'
#' @section Sweeps:
#' With several values of `alpha` (or `radius`) the result is a list of
#' hulls of class `"alpha_hull_sweep"`, one per value in the order given,
#' and `summary()` gives a table with one line per value. The Delaunay
#' triangulation is built once, and each of its tetrahedra and triangles is
#' compared with the sorted values once, by the same exact tests a single
#' call makes: each hull holds the same triangles, facing the same way, with
#' the same labels and volumes as `alpha_hull(points, alpha = value)`, and
#' the values after the first cost little (8 values take about as long as
#' one call).
#'
#' @section Interior and exterior volume:
#' With `volume = TRUE` the space inside the convex hull of the points is
#' split in two. The *interior* volume is the space the alpha shape fills:
#' the solid enclosed by its boundary, e.g. the wood and foliage of a
#' crown, the body of a scanned object. The *exterior* volume is the rest of
#' the convex hull: the space a shrink-wrap around the whole cloud would
#' hold but the shape leaves empty, such as its concavities, dents and
#' tunnels (the hole of a torus), hollows closed off inside it, and the air
#' between separate pieces. So `interior + exterior` is the volume of the
#' convex hull (up to rounding), and `interior / (interior + exterior)` is
#' the share of the hull that the shape fills. Neither counts anything
#' outside the convex hull. Both are sums of the Delaunay tetrahedra that
#' the shape counts as inside or outside; the interior is exact for the
#' solid only when the boundary is closed (see [summary.alpha_hull()]): a
#' thin shell with open edges encloses little or nothing, and its volume is
#' mostly exterior.
#'
#' @section Order of triangles:
#' The boundary is a *set* of triangles; their order carries no meaning,
#' but it is reproducible: the same points and alpha give the same list in
#' every call and session. All regular triangles (between the solid and the
#' exterior) come first, then all singular ones, each group in the order
#' of the Delaunay triangulation's cells. The corners of a regular triangle
#' are always listed counter-clockwise seen from outside. A singular
#' triangle, with the exterior on both sides, has no outside: it faces the
#' side of the cell it is listed from. Another list of the same points (a
#' permutation of the rows, or tiles) holds the same
#' triangles in another order, and may turn singular ones the other way:
#' [same_surface()] compares two hulls as sets of labelled triangles,
#' regular ones with their facing and singular ones either way; everything
#' else in this package treats the triangles as a set too.
#'
#' @section Interrupts:
#' The triangulation is built in compiled code that does not look for user
#' interrupts: a long call cannot be stopped in the middle of that
#' construction. A Ctrl-C (or Esc) pressed meanwhile is not lost; it takes
#' effect once the construction is over, at the latest when the call returns.
#' Try a subsample first when unsure how long a cloud will take.
#'
#' @section Large clouds: tiles:
#' One call builds one triangulation on one core and needs about 0.6-0.7 KB
#' of memory per point (6.4 GB for 1e7 points at a small radius, R included). With `tiles`, the cloud is cut
#' into boxes (cores); each tile gets its core's points plus those within
#' twice the radius around it, is computed on its own, and keeps the
#' triangles whose lexicographically smallest corner lies in its core. The
#' union is the single call's set of triangles, with the same labels (all
#' points that compare equal to a corner within the labels' tolerance of
#' 1e-9 are in its tile, in input order); its regular triangles face as the
#' single call's do. The order of the triangles differs, and a singular
#' triangle may face the other way (it has no inside, and a tile lists it
#' from the side its own triangulation gives): compare with
#' [same_surface()].
#'
#' The tiles run where the user's [future::plan()] puts them:
#' `plan(sequential)` (the default) computes them one after the other in
#' this session, which bounds the memory by the largest tile;
#' `plan(multisession, workers = 8)` (or `multicore`) uses the cores of one
#' machine; `plan(cluster, workers = hosts)` or a `future.batchtools`
#' plan on Slurm or SGE spreads them over many machines. Each worker
#' reads its own tile's points (below). Wrap the call in
#' `progressr::with_progress()` for a progress bar over tiles. A tile that
#' fails (an error, a worker that dies, memory that runs out) stops the
#' call with an error of class `"tarnwick_error_tile"` that names the tile
#' and keeps the underlying message; nothing partial is returned.
#'
#' `tiles = "auto"` plans with a memory model: from the bytes per point
#' and per triangle measured for the single call and for a tile, it
#' estimates the peak of the single call and of splits into tiles of each
#' size (with as many computed at once as fit, at most one per worker),
#' adds the calling session's share (the tiles' results and the joined
#' result, or almost nothing with `filename`), and takes the fastest
#' choice whose estimate stays within the memory available: `MemAvailable`
#' of this machine (or `options(tarnwick.memory = bytes)`), the workers'
#' count, and for workers on other machines
#' `options(tarnwick.worker_memory = bytes)` when it is set. A wide margin
#' makes small tiles wasteful; then it uses fewer, larger tiles that still
#' fit, rather than the single call. Clouds below 200,000 points get the
#' single call. It says what it chose in one message (the tiles, the
#' points per tile, the estimated peak; `suppressMessages()` silences it).
#' When nothing fits, it stops before anything large is allocated with an
#' error of class `"tarnwick_error_memory"` that gives the estimate, the
#' memory available and what to do; a single call asked for with
#' `tiles = NULL` that is estimated not to fit is refused the same way.
#' `options(tarnwick.check_memory = FALSE)` turns the check off. A number
#' asks for about that many tiles: cores are cut k-d fashion at quantiles
#' of the longest axis of a sample of the cloud, never thinner than the
#' margin, so a cloud can give fewer. The packages future and future.apply
#' must be installed (and progressr for progress, which advances as each
#' tile finishes).
#'
#' The workers read their own tiles: the cloud is written once, in chunks,
#' into a store (a file of the points grouped by core and by cells of a
#' margin's width), and each worker is sent its core and where to read,
#' not a copy of its points. The store goes into the folder that "Where
#' tiles and groups run" describes; a worker that does not see it is sent
#' its tile's points instead.
#'
#' Volumes: the interior is the sum of each tile's owned interior cells,
#' equal to the single call's up to rounding (relative 1e-12 or so).
#' Exterior cells on the convex hull can span the whole cloud, so the
#' exterior is the volume of the convex hull (of the tiles' hull points)
#' minus the interior: equal to the single call's up to rounding relative
#' to the hull's volume (tested within 1e-9 of it), and never below 0.
#' Coordinates so large that both volumes overflow to `Inf` leave the
#' exterior unknown: it is then `NA` (the interior stays `Inf`).
#'
#' @section Files in, files out:
#' `points` may be the path of a point file: a PLY file (binary or ASCII)
#' whose `vertex` element has `x`, `y`, `z` properties, or text with one
#' point per line, `.xyz` (values separated by blanks or commas; a first
#' line that is a count is skipped) or `.csv` (commas; a header row names
#' the columns `x`, `y`, `z` in any case, else the first three are taken).
#' It is read in chunks by a native streaming reader, never whole (with
#' `tiles = NULL` the single call reads it all, since it needs all points
#' at once). The labels are the points' numbers in the file (1-based), or
#' the vertex property (or column) named by `labels = "<name>"`. Malformed
#' files are errors of class `"tarnwick_error_file"` that say what is wrong
#' where. The result of a point file holds no `points` (see the value).
#'
#' With `filename = "out.ply"`, the workers write their owned triangles to
#' part files in a folder beside it, and the parts are joined by streaming
#' into one binary PLY file with a `label` vertex property, each vertex
#' once; `alpha_hull()` then returns a small object of class
#' `"alpha_hull_file"` (the path, alpha, the counts of points, triangles
#' and vertices, the area and the volumes) with `print()`, `summary()` and
#' [read_ply()] methods. The calling session then holds neither the cloud
#' nor the result, so the size of a cloud is bounded by the disk rather
#' than by its memory: this is how a cluster goes past one machine, with
#' `plan(cluster)` or a `future.batchtools` plan and the files on a shared
#' file system. The file is written under a temporary name and renamed
#' when complete: a failed or interrupted run leaves no partial file, and
#' removes its store and part files.
#'
#' @section LAS and LAZ files:
#' `points` may be the path of a `.las` or `.laz` file, several such paths
#' (a catalog of tiles, taken as one cloud), or a LAScatalog of the lidR
#' package. They are read with the rlas package (which must be installed),
#' one file at a time, never all at once except by a single call, which
#' needs every point at once. Coordinates are the files' real values, their
#' scale and offset applied, as doubles. Each header is checked before the
#' file is read and the file against its header after: a header whose
#' counts or sizes do not fit the file (a truncated file, a point count
#' that lies), a file that is not LAS, or points outside the header's
#' bounds are errors of class `"tarnwick_error_file"`, and nothing is read
#' past the file's end.
#'
#' The labels are the points' places in the files: point `r` of the `f`-th
#' file is `r` plus the points of the files before it, and [las_rows()]
#' turns such a label back into the file and row. `labels = "<name>"` takes
#' a point attribute instead (`"PointSourceID"`, `"gpstime"`, extra bytes
#' such as `"treeID"`), and `by = "treeID"` groups by one. `filter`
#' selects points by class, return and height; it is applied in R after
#' reading, so the labels stay the points' places in the files, and no
#' text given as `filter` reaches LASlib's own parser.
#'
#' With `tiles`, a scan of the files (each file read once, by a worker
#' where the plan has them) counts the points the filter keeps and samples
#' them for the planner, and each tile then reads its own box, its core
#' grown by the margin, from the files whose bounds meet it: no store is
#' written. A LAScatalog is computed by its chunks: without `tiles`, its
#' chunk size (`opt_chunk_size()`) sets a grid of tiles at its alignment
#' (`opt_chunk_alignment()`), or, for chunks of one file each (size 0), a
#' split into as many tiles as the catalog has files; its buffer
#' (`opt_chunk_buffer()`) is the tiles' margin when it is wider than twice
#' the radius (it never makes the result differ), and its `opt_filter()`
#' is the filter. Nothing else of the catalog is used.
#'
#' With `by`, the groups are counted in one pass over the files; then
#' each batch of groups reads the files that hold its groups' points, the
#' groups mostly in one file together, so that a tree across two files is
#' computed once, whole: the same labelled triangles as a single call on
#' its points in the files' order.
#'
#' @section Groups:
#' With `by`, the cloud is a set of objects already labelled (trees of a
#' LiDAR plot by `treeID`, cells of a microscopy stack, parts of a scan,
#' clusters from a segmentation), and the result is one hull per object: a
#' named list of `"alpha_hull"` objects of class `"alpha_hull_groups"`, in
#' the order and with the names [split()] gives the groups. Points whose
#' group is `NA` (ground and unsegmented points, as lidR marks them) belong
#' to no group; levels of a factor that no point has are left out. Each
#' hull is the single call on its group's points, exactly:
#' `h[[g]]` is `identical()` to `alpha_hull(points[rows, ], alpha = ,
#' labels = labels[rows], volume = )` for that group's rows, so its corners'
#' labels (by default the rows of the whole cloud) lead back to the
#' user's rows. `alpha` or `radius` is one value for all groups; one per
#' group, as a vector named by group (`radius = c("1" = 0.5, "7" = 0.8)`,
#' every group named; extra names are ignored); a function of a group's
#' points (an n x 3 matrix with columns `x`, `y`, `z`, as the points are
#' given) that returns the group's value, such as
#' `radius = function(p) 2.5 * median(point_spacing(p))`; or
#' `radius = "auto"` for each group's own `critical_alpha(, "closed")` (one
#' message for all; a group whose points span no volume has none, and gets
#' alpha 0). An error in the function is one of class
#' `"tarnwick_error_group"` that names the group. A group without boundary triangles (fewer than four points,
#' flat) gets an empty hull, and the call warns once, naming them; corners
#' that carry another point's label (see `labels`) are counted over all
#' groups, in one warning too.
#' `crown` keeps only the crown of each group (a tree's stem and the
#' ground below its crown base left out) before its hull: a lower height
#' for all, one per group named by group (from a table of crown bases:
#' `stats::setNames(trees$base, trees$treeID)`), or a function of the
#' group's points giving its lower height (`function(p) quantile(p[, "z"],
#' 0.3)`) or the points to keep. A group's hull is then the single call on
#' the points kept, and its `n_points` counts them; the points cut are in
#' no group. An error in the function is of class `"tarnwick_error_group"`
#' and names the group.
#' [summary()][summary.alpha_hull_groups()] gives a table with one line per group;
#' `[`, [as.mesh3d()] (a list of meshes), [write_ply()] (one file, with a
#' `group` vertex property) and [plot()][plot.alpha_hull_groups()] take the
#' whole set.
#'
#' The groups are computed in batches, one native call per batch, so a
#' group of a few hundred points costs its geometry and next to nothing
#' else. The batches run where the user's [future::plan()] puts them
#' (sequentially by default), with progress through progressr, as tiles do.
#' With `tiles = "auto"` a group of 200,000 points or more is tiled as a
#' single call would tile it; with a number of tiles every group is
#' computed by `alpha_hull(..., tiles = )`, one after the other.
#'
#' From a point file, `by` is the name of a vertex property (or column) of
#' the file holding each point's group (a point whose value is `NaN` is in
#' no group; the groups are named by their values), or one value per point
#' of the file as in memory. The file is read twice in chunks, never whole:
#' once to find the groups, once to sort its points by group into a store
#' (in the folder that "Where tiles and groups run" describes), from
#' which each batch reads its own run (or is sent it); the
#' hulls keep no `points`, as the single call's from a file. With
#' `filename`, each batch writes its groups' surfaces to a part file and
#' the parts are joined by streaming into one binary PLY file: each vertex
#' with `x`, `y`, `z`, its `label` and its `group`, the group's own value
#' when the groups are numbers (tree IDs), else its position among the
#' groups (1, 2, ... in the order above) with a header comment
#' `group <value> <name>` per group, as [write_ply()] writes the groups held
#' in memory. The result is then an `"alpha_hull_groups_file"`: an
#' `"alpha_hull_file"` of all groups whose `summary()` is the table of
#' [summary.alpha_hull_groups()]. The calling session then holds one batch
#' (at most about 250,000 points) and a line per group, whatever the size
#' of the cloud.
#'
#' Use `by` when the objects are labelled; when they are not, compute one
#' hull of the whole cloud and cut it with [pieces()]: that separates
#' objects only where the radius leaves a gap between them, so touching
#' crowns, or crowns joined to the ground by their stems, stay one piece.
#'
#' @section What goes with what:
#' Every argument is checked before anything is computed (a radius, the
#' memory, the tiles), so a bad one is refused at once, with the same class
#' and message whatever else the call asks for. The memory guard (see
#' "Large clouds: tiles") applies to every kind of call. Then:
#'
#' | input | work | output | |
#' |---|---|---|---|
#' | points in memory (matrix, data frame, list, sf, LAS) | one alpha, several (a sweep), `"auto"`, `"outer"`, `by` | memory | works |
#' | points in memory | one alpha, `"auto"`, `"outer"`, `by` | `filename` | works |
#' | points in memory | one alpha, `by`, with `tiles` | memory, `filename` | works, on this process's threads when the plan stays on this machine |
#' | a point file (PLY, `.xyz`, `.csv`) | one alpha, several, `"auto"`, `"outer"` (`tiles = NULL`: the file is read whole) | memory | works |
#' | a point file | one alpha, `"auto"`, `"outer"` (`tiles = NULL`) | `filename` | works |
#' | a point file | one alpha with `tiles` | memory, `filename` | works, read in chunks |
#' | a point file | `by` (a property of the file, or a vector) | memory, `filename` | works, read in chunks |
#' | LAS or LAZ files (one path, several, or a lidR `LAScatalog`) | one alpha, several, `"auto"`, `"outer"` (read whole; a catalog by its chunks) | memory, `filename` | works |
#' | LAS or LAZ files | one alpha with `tiles` | memory, `filename` | works, each tile reads its box from the files |
#' | LAS or LAZ files | `by` an attribute (`"treeID"`), `crown` | memory, `filename` | works; a group across files is computed once, whole |
#' | any | several alphas with `tiles` or `filename` | | refused: one value at a time |
#' | a point file | `"auto"` or `"outer"` with `tiles` | | refused: the radius needs all points at once; give a radius |
#' | a point file | numeric `labels` with `tiles` | | refused: store them in the file, `labels = "name"` |
#' | LAS or LAZ files | `by` a vector, numeric `labels` | | refused: name a point attribute |
#' | a point file, or `filename` | `by` with `tiles` | | refused: batches of groups are not tiled; `tiles = NULL` |
#' | any | `by` with several unnamed values | | refused: name them by group, or call once per value |
#' | any | `"outer"` with `by` | | refused: the outer surface of one scan; give each group its radius |
#'
#' @section Where tiles and groups run:
#' Tiles and groups of points in memory run on threads of this process
#' when the user's [future::plan()] keeps the work on this machine
#' (`plan(sequential)`, the default, `multisession`, `multicore`, `callr`,
#' a cluster of `localhost` workers): no worker processes, no store,
#' nothing sent. The threads are as many as `options(tarnwick.threads = )`
#' says, by default `parallelly::availableCores()` (see
#' `TarnwickGeometry::thread_count()`). `options(tarnwick.local_threads =
#' FALSE)` uses the plan's workers instead, with the same result.
#'
#' The rest runs on the plan's workers through future, one future per tile
#' or batch of groups, with progress through progressr: point files, LAS
#' and LAZ files, `filename` from files, and everything when the plan has
#' workers on other machines (`plan(cluster, workers = hosts)`, a
#' `future.batchtools` plan on Slurm or SGE). The workers read their own
#' points, from a store that this session writes once (of a point file,
#' or of points in memory) or from LAS and LAZ files directly, and with
#' `filename` they write their parts of the output, which this session
#' then joins. Store and parts go into a new folder in
#' `options(tarnwick.tile_dir = folder)` when that is set, else beside
#' `filename`, else in the session's temporary folder; it is removed when
#' the call ends.
#'
#' Whether the workers see that folder is asked of them before any work,
#' not guessed from host names (a worker on this machine can have a `/tmp`
#' of its own: a per-job `/tmp` on Slurm, a container): a file of random
#' name and content written there must be read back by every worker (one
#' small future per worker of a cluster or multisession plan, some 50 ms
#' in all; a few futures for plans that start a process per future
#' elsewhere, such as batchtools, each of which only tells where it ran),
#' and LAS and LAZ files must be there with their sizes. Plans that run in
#' this session or in processes started from it (`multicore`, `callr`) are
#' not asked. Where some worker does not see the session's temporary
#' folder, every tile and batch is sent its points (future cannot choose
#' which worker runs a future), with the same result; where some worker
#' does not see the LAS files, this session reads them and sends the
#' points. The folder of `filename`'s parts and a folder named by
#' `tarnwick.tile_dir` must be seen: where some worker does not see it,
#' the call stops before any work with an error of class
#' `"tarnwick_error_workers"` that names the folder and
#' `options(tarnwick.tile_dir = )`; set that to a folder that this session
#' and every worker see (a shared file system). A worker that cannot open
#' a file it was meant to see after all (a batchtools job on a machine no
#' probe reached) fails its tile or batch with an error that says so and
#' names the option.
#'
#' A terminal's Ctrl-C reaches the workers as well (it signals the whole
#' process group): a tile or batch that it interrupts ends with an error,
#' so that its future resolves and the workers take the next call.
#'
#' Every combination of the table above runs under every plan, with the
#' same result. A call leaves the session as it was: the random number
#' generator (no `.Random.seed` is created), the options, the temporary
#' folder (stores and parts are removed, also on an error or an
#' interrupt) and the plan.
#'
#' @param points The point cloud, one point per row. Coordinates must be
#'   finite. Accepted are
#'   * a numeric matrix: its columns named `x`, `y`, `z` (in any case,
#'     e.g. `X`, `Y`, `Z`), else its three columns. A matrix with more
#'     columns and without those names is refused, as such a data frame is
#'     (`cbind(id, x, y, z)`): pick the columns, e.g. `m[, 2:4]`;
#'   * a data frame with columns `x`, `y`, `z` in any case and any position
#'     (an exact lower-case name wins over `X`), or else exactly three
#'     numeric columns, taken in order. A data frame without those names and
#'     with more than three numeric columns is refused rather than guessed
#'     at: pick the columns, e.g. `df[, c("east", "north", "height")]`;
#'   * a list of equally long numeric vectors named `x`, `y`, `z`;
#'   * an `sf` or `sfc` object with Z coordinates, one point per row of
#'     `sf::st_coordinates(points)` (needs the sf package);
#'   * an object with a `data` slot or element holding the columns, such as
#'     a LAS object of the lidR package (`X`, `Y`, `Z`).
#'
#'   A 3-row matrix with more columns is refused with a hint to transpose
#'   it.
#' @param alpha A single non-negative finite number: the squared radius,
#'   for instance from [critical_alpha()]. A second argument given by
#'   position is `alpha`, so `alpha_hull(p, 0.3)` means a radius of about
#'   0.55; printing the result shows both. Several values make a sweep (see
#'   "Sweeps").
#' @param radius Instead of `alpha`: the radius itself (`alpha = radius^2`),
#'   several radii for a sweep, `"auto"` for the radius of
#'   `critical_alpha(points, "closed")`, or `"outer"` for that of
#'   `critical_alpha(points, "outer")` (a scan's shell around its inside,
#'   whose outer boundary [outer_surface()] keeps), either reported in a
#'   message. With `by`, also one radius per group (named by group) or a
#'   function of a group's points (see "Groups"); `alpha` takes the same
#'   forms. Give exactly one of `alpha` and `radius`.
#' @param labels A numeric vector with one label per point; the default is
#'   the row index `seq_len(nrow(points))`. Labels may be `NA`. For a point
#'   file, the name of the vertex property (or column) holding them, or one
#'   number per point of the file (with `tiles = NULL`); the default is the
#'   points' numbers in the file. Corners
#'   are matched to input points with an absolute tolerance of 1e-9 per
#'   coordinate, so points closer than that share one label (at scales
#'   below about 1e-9 many do); when corners end up with the label of
#'   another point, a warning of class `tarnwick_warning_labels` says how
#'   many. Every corner of a result held in memory is checked, whatever the
#'   labels.
#' @param volume `TRUE` to also sum the volumes of the interior and the
#'   exterior (finite) tetrahedra of the shape.
#' @param tiles `NULL` (the default) for one call; `"auto"`, or about how
#'   many tiles, to compute the boundary tile by tile through the future
#'   framework (see "Large clouds: tiles").
#' @param filename `NULL`, or the path of a `.ply` file to write the
#'   boundary to instead of returning it (see "Files in, files out").
#' @param by `NULL` (the default) for one hull of the whole cloud; or the
#'   group of each point, for one hull per group (see "Groups"): a vector
#'   with one value per point (factor, character, logical, integer or
#'   numeric; `NA` for no group), or, when `points` is a data frame, an sf
#'   object or a LAS object, the name of one of its columns
#'   (`by = "treeID"`); for a point file, the name of one of its vertex
#'   properties (or columns). With `filename`, the groups go to one PLY
#'   file.
#'
#' @param filter For LAS and LAZ files (and a LAScatalog): which points to
#'   read (see "LAS and LAZ files"). `NULL` for all; a list with any of
#'   `classes` (the classes kept, e.g. `5` for high vegetation),
#'   `drop_classes`, `returns` (`"first"`, `"last"`, or return numbers) and
#'   `z` (`c(lowest, highest)`, closed); or LAStools' filter options
#'   `-keep_class`, `-drop_class`, `-keep_first`, `-keep_last`,
#'   `-keep_return`, `-keep_z`, `-drop_z_below` and `-drop_z_above` in one
#'   string, as lidR's `opt_filter()` holds them.
#' @param crown With `by`: keep only each group's crown, cut before its
#'   hull (see "Groups"). `NULL` for all points; a lower height for every
#'   group; lower heights named by group (`c("12" = 4.5)`; groups without a
#'   name or with `NA` are left whole); or a function of a group's points
#'   (an n x 3 matrix with columns `x`, `y`, `z`) that gives its lower
#'   height or one `TRUE` or `FALSE` per point (kept or not).
#'
#' @return An object of class `"alpha_hull"`, a list with
#'   \describe{
#'     \item{`vertices`}{A 3 x 3m numeric matrix: columns `3f - 2`, `3f - 1`,
#'       `3f` are the corners of triangle `f`, counter-clockwise seen from
#'       outside (see "Order of triangles" for singular ones).}
#'     \item{`vertex_labels`}{The label of each corner's input point (length
#'       3m).}
#'     \item{`volume`}{`c(exterior = , interior = )` when `volume = TRUE`,
#'       otherwise `NULL`: the part of the convex hull's volume inside the
#'       shape and the part outside it (see "Interior and exterior volume").}
#'     \item{`alpha`}{The alpha used.}
#'     \item{`n_points`}{The number of input points.}
#'     \item{`points`}{The input points as a 3 x n matrix, one point per
#'       column (the very matrix the computation read, not another copy),
#'       for [inside()], [pieces()] and [drop_singular()], which build the
#'       same shape again.}
#'   }
#'   A shape without boundary triangles (too small an alpha, flat or tiny
#'   input) gives the warning "No facets found in alpha shape", with the
#'   cloud's median spacing and the `"all_points"` radius, and an empty
#'   result. From a point file, `points` is `NULL`. With `filename`, an
#'   object of class `"alpha_hull_file"`: a list with `path`, `alpha`,
#'   `n_points`, `triangles`, `vertices`, `area` and `volume`. With `by`, a
#'   list of `"alpha_hull"` objects (see "Groups"), or with `filename` an
#'   `"alpha_hull_groups_file"`.
#'
#' @seealso [summary.alpha_hull()], [plot.alpha_hull()], [as.mesh3d()],
#'   [write_ply()], [torus_points()].
#' @examples
#' cube <- expand.grid(x = 0:1, y = 0:1, z = 0:1)
#' h <- alpha_hull(cube, radius = 2)
#' h # alpha = 4 (radius 2)
#' summary(h)
#'
#' p <- torus_points(600)
#' alpha_hull(p, radius = 0.3, volume = TRUE)
#'
#' # The same boundary, tile by tile (here in this session: plan(sequential)).
#' if (requireNamespace("future.apply", quietly = TRUE)) {
#'   alpha_hull(p, radius = 0.3, volume = TRUE, tiles = 2)
#'   # From a point file to a PLY file.
#'   f <- tempfile(fileext = ".csv")
#'   write.csv(p, f, row.names = FALSE)
#'   out <- alpha_hull(f, radius = 0.3, tiles = 2, filename = tempfile(fileext = ".ply"))
#'   out
#'   dim(read_ply(out)$it)
#' }
#' @export
alpha_hull <- function(points, alpha, radius, labels, volume = FALSE, tiles = NULL,
                       filename = NULL, by = NULL, filter = NULL, crown = NULL) {
  # Every argument checked first (R/request.R), then planned, run and made
  # into the result (R/run.R, R/record.R).
  req <- hull_request(points, alpha, radius, labels, volume, tiles, filename, by,
                      missing(alpha), missing(radius), missing(labels), sys.call(),
                      filter = filter, crown = crown)
  run_request(req)
}

#' @export
print.alpha_hull <- function(x, ...) {
  check_hull(x, "x", finite = FALSE)
  m <- ncol(x$vertices) %/% 3L
  cat(sprintf(
    "<alpha_hull> %s triangle%s from %s point%s at alpha = %s (radius %s).\n",
    format(m, big.mark = ","), if (m == 1L) "" else "s",
    format(x$n_points, big.mark = ","), if (x$n_points == 1L) "" else "s",
    format(x$alpha, digits = 4), format(sqrt(x$alpha), digits = 4)))
  if (!is.null(x$volume)) {
    cat(sprintf("Volume: interior %s, exterior %s.\n",
                format(x$volume[["interior"]], digits = 6),
                format(x$volume[["exterior"]], digits = 6)))
  }
  cat("summary() for area, closedness and components; as.mesh3d() for a shared-vertex mesh.\n")
  invisible(x)
}

#' Summary of an alpha-shape boundary
#'
#' Counts and checks the boundary surface: triangles, distinct vertices
#' (corners with identical coordinates are one vertex), surface area, the
#' volumes when they were asked for, whether the surface is closed, its
#' non-manifold and open edges and its connected components (triangles
#' joined through shared edges). See [mesh_check()] for the definitions.
#'
#' @param object An `"alpha_hull"` object from [alpha_hull()].
#' @param x A `"summary.alpha_hull"` object.
#' @param ... Unused.
#' @return A list of class `"summary.alpha_hull"` with elements `n_points`,
#'   `alpha`, `triangles`, `vertices`, `area`, `volume` (or `NULL`), `closed`,
#'   `oriented`, `boundary_edges` (printed as "open edges": edges used by
#'   one triangle only), `nonmanifold_edges` (used by more than two
#'   triangles, singular ones included), `components`,
#'   `cavities` (for a closed, oriented surface: the pieces that face inward,
#'   walls of cavities; `NA` otherwise) and `piece_volumes` (the signed
#'   volume each piece encloses, negative for a cavity's wall, in the order
#'   of the pieces' first triangles; each measured against a corner of its
#'   own piece, so it does not depend on where the cloud sits). Printing
#'   notes a surface that closes as nested shells: an inward piece, and a
#'   solid of less than half the volume its outer piece encloses.
#' @examples
#' h <- alpha_hull(expand.grid(x = 0:1, y = 0:1, z = 0:1), alpha = 10)
#' s <- summary(h)
#' s$area
#' s
#' @export
summary.alpha_hull <- function(object, ...) {
  b <- bookkeeping(object, pieces = TRUE, arg = "object")
  structure(
    c(list(
      n_points = object$n_points,
      alpha = object$alpha,
      triangles = ncol(object$vertices) %/% 3L,
      vertices = b$n_vertices,
      area = b$area,
      volume = object$volume
    ), b[c("closed", "oriented", "boundary_edges", "nonmanifold_edges", "components")],
    shells(b)),
    class = "summary.alpha_hull"
  )
}

# The pieces of a closed, oriented boundary by the volume each encloses
# (outward triangles: positive around a solid, negative around a cavity;
# each against a corner of its own, so wherever the cloud sits): an
# inward-facing piece is the wall of a cavity, and a solid far smaller than
# its outer piece encloses is a pair of nested shells.
shells <- function(b) {
  if (!(b$closed && b$oriented)) return(list(cavities = NA_integer_, piece_volumes = NULL))
  v <- b$piece_volume
  list(cavities = sum(v < 0), piece_volumes = v)
}

#' @rdname summary.alpha_hull
#' @export
print.summary.alpha_hull <- function(x, ...) {
  big <- function(v) format(v, big.mark = ",")
  cat(sprintf("Alpha-shape boundary of %s points at alpha = %s (radius %s)\n",
              big(x$n_points), format(x$alpha, digits = 4), format(sqrt(x$alpha), digits = 4)))
  lines <- c(
    triangles = big(x$triangles),
    vertices = big(x$vertices),
    `surface area` = format(x$area, digits = 6)
  )
  if (!is.null(x$volume)) {
    lines <- c(lines,
               `interior volume` = format(x$volume[["interior"]], digits = 6),
               `exterior volume` = format(x$volume[["exterior"]], digits = 6))
  }
  lines <- c(lines,
             closed = if (x$closed) "yes" else "no",
             `consistently oriented` = if (x$oriented) "yes" else "no",
             `open edges` = big(x$boundary_edges),
             `non-manifold edges` = big(x$nonmanifold_edges),
             components = big(x$components))
  w <- max(nchar(names(lines)))
  cat(sprintf("  %-*s  %s\n", w, names(lines), lines), sep = "")
  if (isTRUE(x$cavities > 0)) {
    v <- x$piece_volumes
    solid <- sum(v)
    outer <- max(v)
    if (solid < 0.5 * outer) {
      cat(sprintf(paste0(
        "Note: the surface closes as nested shells: %d of its %d pieces face inward, around ",
        "cavities, and the solid's volume (%s) is far below what the outer piece encloses (%s). ",
        "A larger alpha fills the solid; critical_alpha(points, \"closed\") gives the smallest ",
        "that closes without cavities.\n"),
        x$cavities, length(v), format(solid, digits = 4), format(outer, digits = 4)))
    }
  }
  invisible(x)
}

# The computation's warnings as the user's own: raised again with `call`
# (alpha_hull() as typed) instead of the internal function that raised
# them. With `hint` (a function of the result that gives one text per
# warning), "No facets found in alpha shape" comes with what to try next,
# in the same warning, so that suppressWarnings() silences both.
with_user_call <- function(expr, call, hint = NULL) {
  no_facets <- FALSE
  value <- withCallingHandlers(expr, warning = function(w) {
    msg <- conditionMessage(w)
    if (!is.null(hint) && identical(msg, "No facets found in alpha shape")) {
      no_facets <<- TRUE
    } else {
      w$call <- call
      warning(w)
    }
    invokeRestart("muffleWarning")
  })
  if (no_facets) {
    hints <- hint(value)
    for (h in if (length(hints)) hints else "") {
      msg <- "No facets found in alpha shape"
      warning(simpleWarning(if (nzchar(h)) paste0(msg, "\n", h) else msg, call))
    }
  }
  value
}

# After "No facets found in alpha shape": what to try next, one text per
# alpha ("" when there is nothing to say).
no_facets_hint <- function(pts, alpha) {
  n <- ncol(pts)
  if (n < 2L) return(rep("", length(alpha)))
  spacing <- stats::median(TarnwickGeometry::nn_distance(pts))
  ev <- if (n >= 4L) TarnwickGeometry::alpha_events(pts, spectrum = FALSE) else list(dimension = -1L)
  if (ev$dimension != 3L) {
    return(rep(sprintf(
      "The points span no volume (coplanar, collinear or fewer than four distinct points): no alpha gives a surface. Their median nearest-neighbour spacing is %s.",
      format(spacing, digits = 4)), length(alpha)))
  }
  if (is.na(ev$all_points)) {
    # The squared radius that covers every point exceeds the largest double.
    return(sprintf(
      "At radius %s: the median nearest-neighbour spacing of these points is %s, but no alpha covers every point: the squared radius that needs exceeds the largest double (coordinates beyond about 1e154). Remove far outliers, or rescale the points (e.g. points / 1e%d).",
      vapply(sqrt(alpha), format, "", digits = 4), format(spacing, digits = 4),
      as.integer(floor(log10(max(abs(range(pts))))))))
  }
  sprintf(
    "At radius %s: the median nearest-neighbour spacing of these points is %s, and every point is on the boundary or inside from radius %s (critical_alpha(points, \"all_points\")); try a radius near that, or radius = \"auto\".",
    vapply(sqrt(alpha), format, "", digits = 4), format(spacing, digits = 4),
    format(sqrt(ev$all_points), digits = 4))
}

#' @export
print.alpha_hull_sweep <- function(x, ...) {
  m <- vapply(x, function(h) ncol(h$vertices) %/% 3L, 0L)
  a <- vapply(x, `[[`, 0, "alpha")
  cat(sprintf("<alpha_hull_sweep> %d hulls of %s points:\n", length(x),
              format(if (length(x)) x[[1]]$n_points else 0L, big.mark = ",")))
  cat(sprintf("  radius %-10s %s triangles\n", format(sqrt(a), digits = 4),
              format(m, big.mark = ",")), sep = "")
  cat("summary() for a table; x[[i]] is the hull at the i-th value.\n")
  invisible(x)
}

#' Summary table of an alpha sweep
#'
#' One line per value of a sweep (`alpha_hull()` with several alphas or
#' radii).
#'
#' @param object An `"alpha_hull_sweep"` object.
#' @param ... Unused.
#' @return A data frame of class `"summary.alpha_hull_sweep"` with columns
#'   `alpha`, `radius`, `triangles`, `area`, `volume` (the interior volume;
#'   `NA` unless the sweep was called with `volume = TRUE`), `closed` (closed
#'   and consistently oriented), `pieces` (connected components of the
#'   boundary) and `cavities` (pieces that face inward, around a cavity).
#' @examples
#' p <- torus_points(600)
#' summary(alpha_hull(p, radius = c(0.2, 0.3, 0.5), volume = TRUE))
#' @export
summary.alpha_hull_sweep <- function(object, ...) {
  rows <- lapply(object, function(h) {
    s <- summary(h)
    data.frame(alpha = h$alpha, radius = sqrt(h$alpha), triangles = s$triangles,
               area = s$area,
               volume = if (is.null(s$volume)) NA_real_ else s$volume[["interior"]],
               closed = s$closed && s$oriented, pieces = s$components,
               cavities = s$cavities)
  })
  structure(do.call(rbind, rows), class = c("summary.alpha_hull_sweep", "data.frame"))
}

#' @export
print.summary.alpha_hull_sweep <- function(x, ...) {
  print(structure(x, class = "data.frame"), row.names = FALSE, digits = 6)
  invisible(x)
}

#' @export
`[.alpha_hull_sweep` <- function(x, i) structure(unclass(x)[i], class = "alpha_hull_sweep")
