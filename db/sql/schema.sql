-- Schema hydro: the tables shared by the models of the family (projects,
-- scenarios, geographic entities), the read-only reference tables and this
-- model's wn_ tables. Every statement may run again on an existing schema,
-- and running the file upgrades a database made by an earlier version of it.
--
-- Deletion rules: deleting a project removes its scenarios; deleting a
-- scenarios row removes its wn_scenarios row; deleting a wn_scenarios row
-- (clearing a scenario) removes its water users, groups and all rows below
-- them, and a trigger removes the gentities row of every deleted water user.
-- So a database that is saved to every day keeps only what is still listed,
-- plus the scenarios rows of cleared versions.
--
-- A save writes hundreds of thousands of rows into the wn_ tables below
-- wn_scenarios. Their references are kept by statement-level triggers over
-- the rows a statement wrote or deleted (one set-based check or delete per
-- statement) instead of foreign keys, which check row by row. The shared and
-- reference tables, which a save writes a row or two of, keep their foreign
-- keys.

CREATE SCHEMA IF NOT EXISTS hydro;
SET search_path TO hydro, public;

-- Shared tables --------------------------------------------------------------

CREATE TABLE IF NOT EXISTS models (
    id integer PRIMARY KEY,
    descr text NOT NULL DEFAULT ''
);

CREATE SEQUENCE IF NOT EXISTS projects_id;
CREATE TABLE IF NOT EXISTS projects (
    id integer PRIMARY KEY,
    model integer REFERENCES models (id),
    descr text NOT NULL DEFAULT '',
    descr_en text NOT NULL DEFAULT '',
    short_descr text NOT NULL DEFAULT '',
    short_descr_en text NOT NULL DEFAULT '',
    creator text NOT NULL DEFAULT '',
    creation_date timestamp NOT NULL DEFAULT localtimestamp,
    report text NOT NULL DEFAULT '',
    report_en text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS projects_model_idx ON projects (model);

CREATE SEQUENCE IF NOT EXISTS scenarios_id;
CREATE TABLE IF NOT EXISTS scenarios (
    id integer PRIMARY KEY,
    project integer NOT NULL REFERENCES projects (id) ON DELETE CASCADE,
    parent integer REFERENCES scenarios (id) ON DELETE SET NULL,
    descr text NOT NULL DEFAULT '',
    descr_en text NOT NULL DEFAULT '',
    short_descr text NOT NULL DEFAULT '',
    short_descr_en text NOT NULL DEFAULT '',
    last_user text NOT NULL DEFAULT '',
    last_date timestamp NOT NULL DEFAULT localtimestamp,
    model_version text NOT NULL DEFAULT '',
    report text NOT NULL DEFAULT '',
    report_en text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS scenarios_project_idx ON scenarios (project);
CREATE INDEX IF NOT EXISTS scenarios_parent_idx ON scenarios (parent);

CREATE SEQUENCE IF NOT EXISTS gentities_id;
CREATE TABLE IF NOT EXISTS gentities (
    id integer PRIMARY KEY,
    name text NOT NULL DEFAULT '',
    descr text NOT NULL DEFAULT '',
    terminal_subtable text NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS gentities_scenarios (
    gentity integer NOT NULL REFERENCES gentities (id) ON DELETE CASCADE,
    scenario integer NOT NULL REFERENCES scenarios (id) ON DELETE CASCADE,
    PRIMARY KEY (gentity, scenario)
);
CREATE INDEX IF NOT EXISTS gentities_scenarios_scenario_idx ON gentities_scenarios (scenario);

-- Reference tables ------------------------------------------------------------

CREATE TABLE IF NOT EXISTS industrial_branch (
    id integer PRIMARY KEY,
    short_descr text NOT NULL
);

CREATE TABLE IF NOT EXISTS wn_industrial_branch (
    id integer PRIMARY KEY REFERENCES industrial_branch (id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS water_needs_industrial_branch (
    ind_branch integer NOT NULL REFERENCES industrial_branch (id) ON DELETE CASCADE,
    num integer NOT NULL CHECK (num BETWEEN 1 AND 12),
    water_infl double precision NOT NULL,
    water_cons double precision NOT NULL,
    water_outfl double precision NOT NULL,
    PRIMARY KEY (ind_branch, num)
);

CREATE TABLE IF NOT EXISTS animals (
    id integer PRIMARY KEY,
    name text NOT NULL
);

CREATE TABLE IF NOT EXISTS water_needs_animals (
    animal integer NOT NULL REFERENCES animals (id) ON DELETE CASCADE,
    num integer NOT NULL CHECK (num BETWEEN 1 AND 12),
    water_cons double precision NOT NULL,
    PRIMARY KEY (animal, num)
);

CREATE TABLE IF NOT EXISTS crops (
    id integer PRIMARY KEY,
    name text NOT NULL
);

CREATE TABLE IF NOT EXISTS crop_coefficients (
    crop integer NOT NULL REFERENCES crops (id) ON DELETE CASCADE,
    num_val integer NOT NULL CHECK (num_val BETWEEN 1 AND 5),
    x double precision NOT NULL,
    y double precision NOT NULL,
    PRIMARY KEY (crop, num_val)
);

CREATE TABLE IF NOT EXISTS wn_irrig_data_types (
    id integer PRIMARY KEY,
    descr text NOT NULL
);

-- This model's tables ---------------------------------------------------------

CREATE TABLE IF NOT EXISTS wn_scenarios (
    id integer PRIMARY KEY REFERENCES scenarios (id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS wn_water_users (
    id integer PRIMARY KEY,
    scenario integer NOT NULL,
    num integer NOT NULL,
    type integer NOT NULL
);
CREATE INDEX IF NOT EXISTS wn_water_users_scenario_idx ON wn_water_users (scenario);

CREATE SEQUENCE IF NOT EXISTS wn_urban_areas_id;
CREATE TABLE IF NOT EXISTS wn_urban_areas (
    id integer PRIMARY KEY,
    water_user integer NOT NULL,
    population integer NOT NULL
);
CREATE INDEX IF NOT EXISTS wn_urban_areas_water_user_idx ON wn_urban_areas (water_user);

CREATE TABLE IF NOT EXISTS wn_urban_area_water_needs (
    urban_area integer NOT NULL,
    num integer NOT NULL,
    value double precision NOT NULL,
    PRIMARY KEY (urban_area, num)
);

CREATE SEQUENCE IF NOT EXISTS wn_farms_animals_id;
CREATE TABLE IF NOT EXISTS wn_farms_animals (
    id integer PRIMARY KEY,
    water_user integer NOT NULL,
    animal integer NOT NULL,
    population integer NOT NULL
);
CREATE INDEX IF NOT EXISTS wn_farms_animals_water_user_idx ON wn_farms_animals (water_user);

CREATE TABLE IF NOT EXISTS wn_farm_animal_water_needs (
    animal integer NOT NULL,
    num integer NOT NULL,
    value double precision NOT NULL,
    PRIMARY KEY (animal, num)
);

CREATE SEQUENCE IF NOT EXISTS wn_industries_id;
CREATE TABLE IF NOT EXISTS wn_industries (
    id integer PRIMARY KEY,
    water_user integer NOT NULL,
    ind_branch integer NOT NULL,
    units integer NOT NULL
);
CREATE INDEX IF NOT EXISTS wn_industries_water_user_idx ON wn_industries (water_user);

CREATE TABLE IF NOT EXISTS wn_industry_water_needs (
    industry integer NOT NULL,
    num integer NOT NULL,
    water_infl_value double precision NOT NULL,
    water_cons_value double precision NOT NULL,
    water_outfl_value double precision NOT NULL,
    PRIMARY KEY (industry, num)
);

CREATE SEQUENCE IF NOT EXISTS wn_irrig_areas_crops_id;
CREATE TABLE IF NOT EXISTS wn_irrig_areas_crops (
    id integer PRIMARY KEY,
    water_user integer NOT NULL,
    crop integer NOT NULL,
    area integer NOT NULL,
    semination_day integer NOT NULL,
    calc_method integer NOT NULL,
    altitude double precision NOT NULL,
    latitude double precision NOT NULL
);
CREATE INDEX IF NOT EXISTS wn_irrig_areas_crops_water_user_idx ON wn_irrig_areas_crops (water_user);

CREATE TABLE IF NOT EXISTS wn_irrig_area_crop_water_needs (
    crop integer NOT NULL,
    num integer NOT NULL,
    num_val integer NOT NULL,
    x double precision NOT NULL,
    y double precision NOT NULL,
    PRIMARY KEY (crop, num_val)
);

CREATE TABLE IF NOT EXISTS wn_irrig_data (
    irrig_area integer NOT NULL,
    data_type integer NOT NULL,
    num integer NOT NULL,
    value double precision NOT NULL,
    PRIMARY KEY (irrig_area, data_type, num)
);

CREATE SEQUENCE IF NOT EXISTS wn_groups_id;
CREATE TABLE IF NOT EXISTS wn_groups (
    id integer PRIMARY KEY,
    scenario integer NOT NULL,
    descr text NOT NULL DEFAULT '',
    short_descr text NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS wn_groups_scenario_idx ON wn_groups (scenario);

-- id keeps the members of a group in the order they were written.
CREATE TABLE IF NOT EXISTS wn_users_groups (
    id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
    wn_group integer NOT NULL,
    water_user integer NOT NULL
);
CREATE INDEX IF NOT EXISTS wn_users_groups_group_idx ON wn_users_groups (wn_group);
CREATE INDEX IF NOT EXISTS wn_users_groups_water_user_idx ON wn_users_groups (water_user);

CREATE TABLE IF NOT EXISTS wn_results (
    water_user integer NOT NULL,
    num integer NOT NULL,
    value double precision NOT NULL,
    unit integer NOT NULL,
    PRIMARY KEY (water_user, num)
);

-- Saves that keep their own references ----------------------------------------
--
-- A save of this program writes a new scenario's rows with keys it has just
-- drawn from the sequences and checked, all parents in its own transaction
-- (invisible to every other session until the commit), and clears a version
-- top-down, each level's rows by the keys of the parents it deleted the
-- statement before. For such a transaction the reference triggers below have
-- nothing to find, so they return at once. The transaction marks itself with
-- wn_trust_this_transaction(), which only the owner and velnor_user may run:
-- it sets a transaction-local value made from this transaction's id and a key
-- that no user of the program can read, so no other session can set it. Every
-- other writer is checked and cascaded as before.
CREATE TABLE IF NOT EXISTS wn_trust_key (key text NOT NULL);
REVOKE ALL ON wn_trust_key FROM PUBLIC;
INSERT INTO wn_trust_key
    SELECT md5(random()::text || clock_timestamp()::text || pg_backend_pid()::text)
    WHERE NOT EXISTS (SELECT 1 FROM wn_trust_key);

CREATE OR REPLACE FUNCTION wn_trusted() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT coalesce(current_setting('velnor.trusted_write', true) =
                    (SELECT md5(key || txid_current()::text) FROM hydro.wn_trust_key LIMIT 1), false)
$$;

CREATE OR REPLACE FUNCTION wn_trust_this_transaction() RETURNS void
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
    SELECT set_config('velnor.trusted_write', (SELECT md5(key || txid_current()::text) FROM hydro.wn_trust_key LIMIT 1),
                      true)
$$;
REVOKE EXECUTE ON FUNCTION wn_trust_this_transaction() FROM PUBLIC;

-- A water user's gentities row goes with its wn_water_users row.
CREATE OR REPLACE FUNCTION wn_water_users_drop_gentities() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM old_rows) OR hydro.wn_trusted() THEN
        RETURN NULL;
    END IF;
    DELETE FROM hydro.gentities g USING old_rows o WHERE g.id = o.id;
    RETURN NULL;
END
$$;

CREATE OR REPLACE TRIGGER wn_water_users_drop_gentities
    AFTER DELETE ON wn_water_users
    REFERENCING OLD TABLE AS old_rows
    FOR EACH STATEMENT EXECUTE FUNCTION wn_water_users_drop_gentities();

-- References of the wn_ tables ------------------------------------------------
--
-- Each reference (child table, column) -> parent table (id) gets:
-- * after INSERT and after UPDATE on the child: every row the statement wrote
--   names an existing parent, else foreign_key_violation. The parents are
--   locked FOR KEY SHARE, as a foreign key locks them: a concurrent delete of
--   a parent waits for this transaction, and then deletes the new rows too.
-- * after DELETE on the parent: the children of the deleted rows are deleted
--   (one statement per child table, cascading level by level), or for a
--   reference table the delete is refused while rows refer to it.
-- * after UPDATE on the parent: a key that the update removed must not be
--   referenced.
-- Every function returns at once for a statement that touched no rows, which
-- also ends the round trip wn_water_users -> gentities -> wn_water_users.

-- It runs with its owner's rights: locking a parent FOR KEY SHARE needs the
-- UPDATE right on it, which a user of the program has on none of the
-- reference tables.
CREATE OR REPLACE FUNCTION wn_check_parent() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    col text := TG_ARGV[0];
    parent text := TG_ARGV[1];
    keys bigint;
    found bigint;
    missing text;
BEGIN
    IF hydro.wn_trusted() OR NOT EXISTS (SELECT 1 FROM new_rows) THEN
        RETURN NULL;
    END IF;
    -- One probe of the parent's key index per distinct key, locking what it
    -- finds; a parent deleted meanwhile is not found.
    EXECUTE format('SELECT count(*), count(p.id) FROM (SELECT DISTINCT n.%1$I AS k FROM new_rows n'
                   ' WHERE n.%1$I IS NOT NULL) n LEFT JOIN LATERAL (SELECT p.id FROM %2$I.%3$I p WHERE p.id = n.k'
                   ' FOR KEY SHARE) p ON true', col, TG_TABLE_SCHEMA, parent) INTO keys, found;
    IF found < keys THEN
        EXECUTE format('SELECT n.%1$I::text FROM new_rows n WHERE n.%1$I IS NOT NULL'
                       ' AND NOT EXISTS (SELECT 1 FROM %2$I.%3$I p WHERE p.id = n.%1$I) LIMIT 1',
                       col, TG_TABLE_SCHEMA, parent) INTO missing;
        RAISE EXCEPTION 'insert or update on table "%" violates its reference to table "%"', TG_TABLE_NAME, parent
            USING ERRCODE = 'foreign_key_violation',
                  DETAIL = format('Key (%s)=(%s) is not present in table "%s".', col, missing, parent),
                  SCHEMA = TG_TABLE_SCHEMA, TABLE = TG_TABLE_NAME, COLUMN = col;
    END IF;
    RETURN NULL;
END
$$;

CREATE OR REPLACE FUNCTION wn_delete_children() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF hydro.wn_trusted() OR NOT EXISTS (SELECT 1 FROM old_rows) THEN
        RETURN NULL;
    END IF;
    EXECUTE format('DELETE FROM %I.%I c USING old_rows o WHERE c.%I = o.id', TG_TABLE_SCHEMA, TG_ARGV[0], TG_ARGV[1]);
    RETURN NULL;
END
$$;

-- For DELETE: no removed key may be referenced; for UPDATE: no key that is
-- gone after the update.
CREATE OR REPLACE FUNCTION wn_keep_referenced_keys() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    child text := TG_ARGV[0];
    col text := TG_ARGV[1];
    removed text := CASE TG_OP WHEN 'DELETE' THEN 'SELECT id FROM old_rows'
                                ELSE 'SELECT id FROM old_rows EXCEPT SELECT id FROM new_rows' END;
    referenced text;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM old_rows) THEN
        RETURN NULL;
    END IF;
    EXECUTE format('SELECT c.%1$I::text FROM %2$I.%3$I c WHERE c.%1$I IN (%4$s) LIMIT 1',
                   col, TG_TABLE_SCHEMA, child, removed) INTO referenced;
    IF referenced IS NOT NULL THEN
        RAISE EXCEPTION 'update or delete on table "%" violates the reference from table "%"', TG_TABLE_NAME, child
            USING ERRCODE = 'foreign_key_violation',
                  DETAIL = format('Key (id)=(%s) is still referenced from table "%s".', referenced, child),
                  SCHEMA = TG_TABLE_SCHEMA, TABLE = TG_TABLE_NAME;
    END IF;
    RETURN NULL;
END
$$;

-- The references, and the foreign keys of earlier versions of this file that
-- they replace (dropped by name, so an upgraded database gets the triggers).
DO $$
DECLARE
    r record;
    prefix text;
BEGIN
    FOR r IN SELECT * FROM (VALUES
        ('wn_water_users', 'id', 'gentities', true),
        ('wn_water_users', 'scenario', 'wn_scenarios', true),
        ('wn_urban_areas', 'water_user', 'wn_water_users', true),
        ('wn_urban_area_water_needs', 'urban_area', 'wn_urban_areas', true),
        ('wn_farms_animals', 'water_user', 'wn_water_users', true),
        ('wn_farm_animal_water_needs', 'animal', 'wn_farms_animals', true),
        ('wn_industries', 'water_user', 'wn_water_users', true),
        ('wn_industry_water_needs', 'industry', 'wn_industries', true),
        ('wn_irrig_areas_crops', 'water_user', 'wn_water_users', true),
        ('wn_irrig_area_crop_water_needs', 'crop', 'wn_irrig_areas_crops', true),
        ('wn_irrig_data', 'irrig_area', 'wn_water_users', true),
        ('wn_irrig_data', 'data_type', 'wn_irrig_data_types', false),
        ('wn_groups', 'scenario', 'wn_scenarios', true),
        ('wn_users_groups', 'wn_group', 'wn_groups', true),
        ('wn_users_groups', 'water_user', 'wn_water_users', true),
        ('wn_results', 'water_user', 'wn_water_users', true)
    ) AS refs (child, col, parent, cascade)
    LOOP
        EXECUTE format('ALTER TABLE hydro.%I DROP CONSTRAINT IF EXISTS %I', r.child, r.child || '_' || r.col || '_fkey');
        prefix := r.child || '_' || r.col;
        EXECUTE format('CREATE OR REPLACE TRIGGER %I AFTER INSERT ON hydro.%I REFERENCING NEW TABLE AS new_rows'
                       ' FOR EACH STATEMENT EXECUTE FUNCTION hydro.wn_check_parent(%L, %L)',
                       prefix || '_insert', r.child, r.col, r.parent);
        EXECUTE format('CREATE OR REPLACE TRIGGER %I AFTER UPDATE ON hydro.%I REFERENCING NEW TABLE AS new_rows'
                       ' FOR EACH STATEMENT EXECUTE FUNCTION hydro.wn_check_parent(%L, %L)',
                       prefix || '_update', r.child, r.col, r.parent);
        EXECUTE format('CREATE OR REPLACE TRIGGER %I AFTER DELETE ON hydro.%I REFERENCING OLD TABLE AS old_rows'
                       ' FOR EACH STATEMENT EXECUTE FUNCTION hydro.%I(%L, %L)',
                       prefix || '_parent_delete', r.parent,
                       CASE WHEN r.cascade THEN 'wn_delete_children' ELSE 'wn_keep_referenced_keys' END,
                       r.child, r.col);
        EXECUTE format('CREATE OR REPLACE TRIGGER %I AFTER UPDATE ON hydro.%I'
                       ' REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows'
                       ' FOR EACH STATEMENT EXECUTE FUNCTION hydro.wn_keep_referenced_keys(%L, %L)',
                       prefix || '_parent_update', r.parent, r.child, r.col);
    END LOOP;
END
$$;

-- Rights ----------------------------------------------------------------------
--
-- The group role velnor_user holds exactly the rights the program needs; an
-- administrator lets a colleague in by granting it to the colleague's login
-- (`velnor-cli db grant LOGIN`). Roles belong to the whole cluster: it is made
-- once (by a role that may create roles), and each database grants it its
-- tables. FOR UPDATE and FOR KEY SHARE locks need the UPDATE right, hence
-- UPDATE on projects and scenarios.
DO $$
DECLARE
    may_create boolean;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'velnor_user') THEN
        SELECT rolsuper OR rolcreaterole INTO may_create FROM pg_roles WHERE rolname = current_user;
        IF may_create THEN
            BEGIN
                CREATE ROLE velnor_user NOLOGIN;
            EXCEPTION WHEN duplicate_object OR unique_violation THEN
                NULL; -- made meanwhile by an init of another database
            END;
        ELSE
            RAISE WARNING 'the role velnor_user is missing, and % may not create it: ask the administrator to run velnor-cli db init', current_user;
            RETURN;
        END IF;
    END IF;
    GRANT USAGE ON SCHEMA hydro TO velnor_user;
    GRANT SELECT ON hydro.models, hydro.industrial_branch, hydro.wn_industrial_branch,
        hydro.water_needs_industrial_branch, hydro.animals, hydro.water_needs_animals, hydro.crops,
        hydro.crop_coefficients, hydro.wn_irrig_data_types, hydro.gentities_scenarios TO velnor_user;
    GRANT SELECT, INSERT, UPDATE, DELETE ON hydro.projects TO velnor_user;
    GRANT SELECT, INSERT, UPDATE ON hydro.scenarios TO velnor_user;
    GRANT SELECT, INSERT, DELETE ON hydro.gentities, hydro.wn_scenarios, hydro.wn_water_users,
        hydro.wn_urban_areas, hydro.wn_urban_area_water_needs, hydro.wn_farms_animals,
        hydro.wn_farm_animal_water_needs, hydro.wn_industries, hydro.wn_industry_water_needs,
        hydro.wn_irrig_areas_crops, hydro.wn_irrig_area_crop_water_needs, hydro.wn_irrig_data, hydro.wn_groups,
        hydro.wn_users_groups, hydro.wn_results TO velnor_user;
    GRANT EXECUTE ON FUNCTION hydro.wn_trust_this_transaction() TO velnor_user;
    GRANT USAGE ON SEQUENCE hydro.projects_id, hydro.scenarios_id, hydro.gentities_id, hydro.wn_urban_areas_id,
        hydro.wn_farms_animals_id, hydro.wn_industries_id, hydro.wn_irrig_areas_crops_id, hydro.wn_groups_id,
        hydro.wn_users_groups_id_seq TO velnor_user;
END
$$;
